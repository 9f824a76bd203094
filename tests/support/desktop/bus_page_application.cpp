#include "support/desktop/bus_page_application.hpp"

#include <atspi/atspi-constants.h>
#include <systemd/sd-bus.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>

#include "support/desktop/live_desktop.hpp"
#include "tessaryn/foundation/text/utf8.hpp"

namespace tessaryn::testing {

struct BusPageState {
  /// The nodes given, then the cells of grids as they are made; a deque, so that a node stays where
  /// it is while cells are added.
  std::deque<BusPageNode> nodes;
  std::string toolkit;
  std::string version;
  double fillSeconds = 0;
  std::string busName;
  std::mutex mutex;
  std::optional<std::chrono::steady_clock::time_point> firstQuestion;
  std::optional<std::chrono::steady_clock::time_point> firstTextQuestion;
  std::deque<int> placeQuestions;
  /// How often a node was asked for what it draws at a point, and for the character at one.
  int pointQuestions = 0;
  int offsetQuestions = 0;
  /// By node: how often its states, its text and its children were asked for.
  std::deque<int> stateQuestions;
  std::deque<int> textQuestions;
  std::deque<int> childrenQuestions;
  std::deque<int> layoutQuestions;
  /// By node: the node that lists it among its children and its place there; -1 for none.
  std::deque<std::pair<int, int>> listedBy;
  /// The cells made, by grid and cell number.
  std::map<std::pair<int, std::int64_t>, int> madeCells;
  std::int64_t cellsMade = 0;
  std::int64_t calls = 0;
  /// Node 0 is the application's root, listed by the registry.
  bool listed = false;
  std::atomic<bool> embedded{false};
  std::atomic<bool> answering{true};
  std::atomic<bool> hung{false};
  std::atomic<double> answerDelay{0};
  std::atomic<double> delayPerQuestion{0};

  // What the bus thread is asked to announce, under `mutex`.
  struct Flood {
    int index = -1;
    int perSecond = 0;
    std::chrono::steady_clock::time_point start;
    long changes = 0;
  };
  std::optional<Flood> flood;
  std::string floodText;
  long floodChanges = 0;
  std::vector<std::pair<int, std::string>> renames;
  std::vector<std::pair<int, std::array<std::int32_t, 4>>> moves;
  /// The address that "GetApplicationBusAddress" answers, under `mutex`; without one the call fails.
  std::optional<std::string> directAddress;
  /// A well-known name to take and name the nodes by, under `mutex`, until the bus thread takes it
  /// (see `BusPageApplication::answerByName`); then whether the bus gave it.
  std::optional<std::string> nameToTake;
  std::optional<bool> nameTaken;
};

namespace {

constexpr const char* nodePrefix = "/page";
constexpr const char* rootPath = "/org/a11y/atspi/accessible/root";
constexpr std::int32_t characterWidth = 10;

std::string pathOf(const BusPageState& state, int index) {
  if (state.listed && index == 0) return rootPath;
  return std::string(nodePrefix) + "/" + std::to_string(index);
}

BusPageState& stateOf(void* userdata) { return *static_cast<BusPageState*>(userdata); }

// Marks the first question of its kind; answers whether that part of the cache is still being
// filled. The text is a part of its own, as in Gecko.
bool isUnfilled(BusPageState& state, bool text = false) {
  std::lock_guard lock(state.mutex);
  const auto now = std::chrono::steady_clock::now();
  auto& first = text ? state.firstTextQuestion : state.firstQuestion;
  if (!first) first = now;
  return std::chrono::duration<double>(now - *first).count() < state.fillSeconds;
}

// What Gecko answers for a text before its cache is filled: the U+FFFC of its children alone.
std::string objectsOf(const std::string& text) {
  std::string objects;
  for (const char32_t codePoint : CodePoints(text)) {
    if (codePoint == 0xFFFC) appendUtf8(objects, codePoint);
  }
  return objects;
}

// The index of the node a message is sent to; -1 for none.
int indexOf(const BusPageState& state, const std::string& path) {
  if (state.listed && path == rootPath) return 0;
  const std::string prefix = std::string(nodePrefix) + "/";
  if (!path.starts_with(prefix)) return -1;
  const auto index = std::stoi(path.substr(prefix.size()));
  return index >= 0 && index < static_cast<int>(state.nodes.size()) ? index : -1;
}

int noSuchNode(sd_bus_error* error) {
  return sd_bus_error_set(error, "org.freedesktop.DBus.Error.UnknownObject", "No such node.");
}

// A method called on a node with two integers, such as a point or a range of text.
struct PairCall {
  int index = -1;
  std::int32_t first = 0;
  std::int32_t second = 0;
};

// Reads the node and the integers of such a call; a status below 0, to be returned, when the node
// is unknown or the integers cannot be read.
int readPairCall(sd_bus_message* message, const BusPageState& state, sd_bus_error* error, PairCall& call) {
  call.index = indexOf(state, sd_bus_message_get_path(message));
  if (call.index < 0) return noSuchNode(error);
  return sd_bus_message_read(message, "ii", &call.first, &call.second);
}

// The bus name and path that name a node, or the node of another application that it stands for;
// the null reference for -1.
std::pair<std::string, std::string> referenceOf(const BusPageState& state, int index) {
  if (index < 0) return {state.busName, "/org/a11y/atspi/null"};
  if (const auto& other = state.nodes[static_cast<std::size_t>(index)].standsFor) return {other->busName, other->path};
  return {state.busName, pathOf(state, index)};
}

int appendReference(sd_bus_message* message, const BusPageState& state, int index) {
  const auto [busName, path] = referenceOf(state, index);
  return sd_bus_message_append(message, "(so)", busName.c_str(), path.c_str());
}

int replyReference(sd_bus_message* message, const BusPageState& state, int index) {
  sd_bus_message* reply = nullptr;
  if (sd_bus_message_new_method_return(message, &reply) < 0) return -1;
  appendReference(reply, state, index);
  const int sent = sd_bus_send(nullptr, reply, nullptr);
  sd_bus_message_unref(reply);
  return sent;
}

// The code points `start` to `end` (-1: to the end) of a text. The text is walked only up to the
// end of the range, so that a part of a long text is answered as quickly as a toolkit answers it.
std::string codePointsOf(const std::string& text, std::int32_t start, std::int32_t end) {
  std::optional<std::size_t> first;
  std::int32_t index = 0;
  auto at = CodePoints(text).begin();
  for (; at != std::default_sentinel && (end < 0 || index < end); ++at, ++index) {
    if (index == start) first = at.offset();
  }
  if (!first) return {};
  const std::size_t last = at == std::default_sentinel ? text.size() : at.offset();
  return text.substr(*first, last - *first);
}

std::uint64_t bit(std::uint32_t state) { return std::uint64_t{1} << state; }

// The states a node has, as the bus gives them, in one word.
std::uint64_t statesOf(BusPageState& state, const BusPageNode& node) {
  std::uint64_t word = bit(ATSPI_STATE_VISIBLE);
  for (const auto extra : node.states) word |= bit(extra);
  if (isUnfilled(state)) return word;
  word |= bit(ATSPI_STATE_ENABLED) | bit(ATSPI_STATE_SENSITIVE);
  if (node.showing) word |= bit(ATSPI_STATE_SHOWING);
  if (node.active) word |= bit(ATSPI_STATE_ACTIVE);
  return word;
}

BusPageNode& nodeAt(BusPageState& state, int index) { return state.nodes[static_cast<std::size_t>(index)]; }

// Waits as long as an application busy with work would make its questions wait.
void spend(double seconds) {
  if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// Counts a question that a document viewer lays the node's page out to answer, and spends the
// time of that layout: on the first question only, for a page that shows and stays laid out.
void layOut(BusPageState& state, int index) {
  bool first = false;
  {
    std::lock_guard lock(state.mutex);
    first = ++state.layoutQuestions[static_cast<std::size_t>(index)] == 1;
  }
  const auto& node = nodeAt(state, index);
  if (first || !node.showing) spend(node.layoutSeconds);
}

// --- Grids ---

std::int64_t claimedCells(const BusPageNode::Grid& grid) { return std::int64_t{grid.rows} * grid.columns; }

// The child count a grid claims: its cells, as many as the count can say.
std::int32_t claimedChildren(const BusPageNode::Grid& grid) {
  return static_cast<std::int32_t>(std::min<std::int64_t>(claimedCells(grid), INT32_MAX));
}

// The cell of a grid, made when first named.
int madeCell(BusPageState& state, int gridNode, std::int64_t number) {
  const auto key = std::pair(gridNode, number);
  if (const auto made = state.madeCells.find(key); made != state.madeCells.end()) return made->second;
  const auto& owner = nodeAt(state, gridNode);
  if (!owner.grid) return -1;
  const auto& grid = *owner.grid;
  spend(grid.secondsPerCell);
  const auto row = static_cast<std::int32_t>(number / grid.columns);
  const auto column = static_cast<std::int32_t>(number % grid.columns);
  BusPageNode cell{.role = ATSPI_ROLE_TABLE_CELL,
                   .extents = {owner.extents[0] + column * grid.cellWidth, owner.extents[1] + row * grid.cellHeight,
                               grid.cellWidth, grid.cellHeight}};
  if (row < grid.filledRows) cell.text = "r" + std::to_string(row) + " c" + std::to_string(column);
  cell.showing = row < grid.rowsInView && column < grid.columnsInView;
  // The cursor stands in the first cell.
  if (number == 0) cell.states = {ATSPI_STATE_FOCUSED, ATSPI_STATE_SELECTED};
  const int index = static_cast<int>(state.nodes.size());
  state.nodes.push_back(std::move(cell));
  {
    std::lock_guard lock(state.mutex);
    state.placeQuestions.push_back(0);
    state.stateQuestions.push_back(0);
    state.textQuestions.push_back(0);
    state.childrenQuestions.push_back(0);
    state.layoutQuestions.push_back(0);
    ++state.cellsMade;
  }
  state.listedBy.emplace_back(gridNode, static_cast<int>(std::min<std::int64_t>(number, INT32_MAX)));
  state.madeCells.emplace(key, index);
  return index;
}

// Visits every cell a grid claims, as a walk through all of them does, until the time for it runs
// out; answers whether the walk came to the end.
bool visitAllCells(BusPageState& state, const BusPageNode::Grid& grid) {
  const auto affordable = static_cast<std::int64_t>(grid.walkSeconds / grid.secondsPerCell);
  const auto visited = std::min(claimedCells(grid), affordable);
  spend(static_cast<double>(visited) * grid.secondsPerCell);
  std::lock_guard lock(state.mutex);
  state.cellsMade += visited;
  return visited == claimedCells(grid);
}

// The number of the grid's cell at a point; -1 outside its cells.
std::int64_t cellNumberAt(const BusPageNode& owner, std::int32_t x, std::int32_t y) {
  if (!owner.grid) return -1;
  const auto& grid = *owner.grid;
  if (x < owner.extents[0] || y < owner.extents[1]) return -1;
  const std::int64_t column = (x - owner.extents[0]) / grid.cellWidth;
  const std::int64_t row = (y - owner.extents[1]) / grid.cellHeight;
  if (column >= grid.columns || row >= grid.rows) return -1;
  return row * grid.columns + column;
}

int getRole(sd_bus_message* message, void* userdata, sd_bus_error* error) {
  auto& state = stateOf(userdata);
  const int index = indexOf(state, sd_bus_message_get_path(message));
  if (index < 0) return noSuchNode(error);
  return sd_bus_reply_method_return(message, "u", state.nodes[static_cast<std::size_t>(index)].role);
}

int getState(sd_bus_message* message, void* userdata, sd_bus_error* error) {
  auto& state = stateOf(userdata);
  const int index = indexOf(state, sd_bus_message_get_path(message));
  if (index < 0) return noSuchNode(error);
  {
    std::lock_guard lock(state.mutex);
    ++state.stateQuestions[static_cast<std::size_t>(index)];
  }
  const std::uint64_t word = statesOf(state, nodeAt(state, index));
  return sd_bus_reply_method_return(message, "au", 2, static_cast<std::uint32_t>(word & UINT32_MAX),
                                    static_cast<std::uint32_t>(word >> 32));
}

int getAttributes(sd_bus_message* message, void* userdata, sd_bus_error* error) {
  auto& state = stateOf(userdata);
  const int index = indexOf(state, sd_bus_message_get_path(message));
  if (index < 0) return noSuchNode(error);
  sd_bus_message* reply = nullptr;
  if (sd_bus_message_new_method_return(message, &reply) < 0) return -1;
  sd_bus_message_open_container(reply, 'a', "{ss}");
  if (!isUnfilled(state)) {
    for (const auto& [key, value] : state.nodes[static_cast<std::size_t>(index)].attributes) {
      sd_bus_message_append(reply, "{ss}", key.c_str(), value.c_str());
    }
  }
  sd_bus_message_close_container(reply);
  const int sent = sd_bus_send(nullptr, reply, nullptr);
  sd_bus_message_unref(reply);
  return sent;
}

int getRelationSet(sd_bus_message* message, void* userdata, sd_bus_error* error) {
  auto& state = stateOf(userdata);
  const int index = indexOf(state, sd_bus_message_get_path(message));
  if (index < 0) return noSuchNode(error);
  sd_bus_message* reply = nullptr;
  if (sd_bus_message_new_method_return(message, &reply) < 0) return -1;
  sd_bus_message_open_container(reply, 'a', "(ua(so))");
  for (const auto type : state.nodes[static_cast<std::size_t>(index)].relations) {
    sd_bus_message_open_container(reply, 'r', "ua(so)");
    sd_bus_message_append(reply, "u", type);
    sd_bus_message_open_container(reply, 'a', "(so)");
    sd_bus_message_close_container(reply);
    sd_bus_message_close_container(reply);
  }
  sd_bus_message_close_container(reply);
  const int sent = sd_bus_send(nullptr, reply, nullptr);
  sd_bus_message_unref(reply);
  return sent;
}

int getChildren(sd_bus_message* message, void* userdata, sd_bus_error* error) {
  auto& state = stateOf(userdata);
  const int index = indexOf(state, sd_bus_message_get_path(message));
  if (index < 0) return noSuchNode(error);
  {
    std::lock_guard lock(state.mutex);
    ++state.childrenQuestions[static_cast<std::size_t>(index)];
  }
  layOut(state, index);
  const auto& node = nodeAt(state, index);
  if (node.grid) {
    visitAllCells(state, *node.grid);
    return sd_bus_error_set(error, "org.freedesktop.DBus.Error.LimitsExceeded", "Too many children to list.");
  }
  spend(node.listingSeconds);
  sd_bus_message* reply = nullptr;
  if (sd_bus_message_new_method_return(message, &reply) < 0) return -1;
  sd_bus_message_open_container(reply, 'a', "(so)");
  std::vector<std::pair<std::string, std::string>> references;
  references.reserve(node.children.size());
  for (const int child : node.children) references.push_back(referenceOf(state, child));
  // Appended piece by piece, which is quicker than by a format when the list is long.
  for (std::int32_t time = 0; time < node.listedTimes; ++time) {
    for (const auto& [busName, path] : references) {
      sd_bus_message_open_container(reply, 'r', "so");
      sd_bus_message_append_basic(reply, 's', busName.c_str());
      sd_bus_message_append_basic(reply, 'o', path.c_str());
      sd_bus_message_close_container(reply);
    }
  }
  sd_bus_message_close_container(reply);
  const int sent = sd_bus_send(nullptr, reply, nullptr);
  sd_bus_message_unref(reply);
  return sent;
}

int getChildAtIndex(sd_bus_message* message, void* userdata, sd_bus_error* error) {
  auto& state = stateOf(userdata);
  const int index = indexOf(state, sd_bus_message_get_path(message));
  if (index < 0) return noSuchNode(error);
  std::int32_t at = 0;
  if (sd_bus_message_read(message, "i", &at) < 0) return -1;
  layOut(state, index);
  if (const auto& grid = nodeAt(state, index).grid) {
    if (at < 0 || at >= claimedChildren(*grid))
      return sd_bus_error_set(error, SD_BUS_ERROR_INVALID_ARGS, "No such child.");
    return replyReference(message, state, madeCell(state, index, at));
  }
  const auto& children = state.nodes[static_cast<std::size_t>(index)].children;
  if (at < 0 || at >= static_cast<std::int32_t>(children.size())) {
    return sd_bus_error_set(error, SD_BUS_ERROR_INVALID_ARGS, "No such child.");
  }
  return replyReference(message, state, children[static_cast<std::size_t>(at)]);
}

int getIndexInParent(sd_bus_message* message, void* userdata, sd_bus_error* error) {
  auto& state = stateOf(userdata);
  const int index = indexOf(state, sd_bus_message_get_path(message));
  if (index < 0) return noSuchNode(error);
  return sd_bus_reply_method_return(message, "i", state.listedBy[static_cast<std::size_t>(index)].second);
}

int parent(sd_bus*, const char* path, const char*, const char*, sd_bus_message* reply, void* userdata,
           sd_bus_error* error) {
  auto& state = stateOf(userdata);
  const int index = indexOf(state, path);
  if (index < 0) return noSuchNode(error);
  const auto& node = state.nodes[static_cast<std::size_t>(index)];
  return appendReference(reply, state, node.parent.value_or(state.listedBy[static_cast<std::size_t>(index)].first));
}

int name(sd_bus*, const char* path, const char*, const char*, sd_bus_message* reply, void* userdata,
         sd_bus_error* error) {
  auto& state = stateOf(userdata);
  const int index = indexOf(state, path);
  if (index < 0) return noSuchNode(error);
  return sd_bus_message_append(reply, "s", state.nodes[static_cast<std::size_t>(index)].name.c_str());
}

int childCount(sd_bus*, const char* path, const char*, const char*, sd_bus_message* reply, void* userdata,
               sd_bus_error* error) {
  auto& state = stateOf(userdata);
  const int index = indexOf(state, path);
  if (index < 0) return noSuchNode(error);
  layOut(state, index);
  const auto& node = state.nodes[static_cast<std::size_t>(index)];
  if (node.grid) return sd_bus_message_append(reply, "i", claimedChildren(*node.grid));
  return sd_bus_message_append(reply, "i", node.childCount.value_or(static_cast<std::int32_t>(node.children.size())));
}

int getExtents(sd_bus_message* message, void* userdata, sd_bus_error* error) {
  auto& state = stateOf(userdata);
  const int index = indexOf(state, sd_bus_message_get_path(message));
  if (index < 0) return noSuchNode(error);
  const auto& node = state.nodes[static_cast<std::size_t>(index)];
  {
    std::lock_guard lock(state.mutex);
    ++state.placeQuestions[static_cast<std::size_t>(index)];
  }
  if (node.placeUnanswered) return sd_bus_error_set(error, SD_BUS_ERROR_FAILED, "The node has no place.");
  if (isUnfilled(state) || node.neverPlaced) return sd_bus_reply_method_return(message, "(iiii)", -1, -1, -1, -1);
  const auto& [x, y, width, height] = node.extents;
  return sd_bus_reply_method_return(message, "(iiii)", x, y, width, height);
}

bool holds(const std::array<std::int32_t, 4>& extents, std::int32_t x, std::int32_t y) {
  const auto& [left, top, width, height] = extents;
  return x >= left && std::int64_t{x} < std::int64_t{left} + width && y >= top &&
         std::int64_t{y} < std::int64_t{top} + height;
}

// The child of a node drawn at a point: the first that holds it; -1 for none.
int childAt(const BusPageState& state, int index, std::int32_t x, std::int32_t y) {
  for (const int child : state.nodes[static_cast<std::size_t>(index)].children) {
    const auto& node = state.nodes[static_cast<std::size_t>(child)];
    if (!node.neverPlaced && holds(node.extents, x, y)) return child;
  }
  return -1;
}

// A browser answers a point with the deepest node drawn there.
int getAccessibleAtPoint(sd_bus_message* message, void* userdata, sd_bus_error* error) {
  auto& state = stateOf(userdata);
  PairCall call;
  if (const int status = readPairCall(message, state, error, call); status < 0) return status;
  const auto [index, x, y] = call;
  {
    std::lock_guard lock(state.mutex);
    ++state.pointQuestions;
  }
  int hit = -1;
  if (const auto& owner = nodeAt(state, index); owner.grid && !isUnfilled(state)) {
    const auto number = cellNumberAt(owner, x, y);
    return replyReference(message, state, number < 0 ? -1 : madeCell(state, index, number));
  }
  if (!isUnfilled(state)) {
    for (int below = childAt(state, index, x, y); below >= 0; below = childAt(state, below, x, y)) hit = below;
  }
  return replyReference(message, state, hit);
}

// A string written as it is, without the bus library's check of its characters: a toolkit's own
// bus library sends a noncharacter such as U+FFFF, which is valid UTF-8, and the bus passes it on.
int replyBytes(sd_bus_message* message, const std::string& text) {
  sd_bus_message* reply = nullptr;
  if (sd_bus_message_new_method_return(message, &reply) < 0) return -1;
  char* space = nullptr;
  int sent = sd_bus_message_append_string_space(reply, text.size(), &space);
  if (sent >= 0) {
    text.copy(space, text.size());
    sent = sd_bus_send(nullptr, reply, nullptr);
  }
  sd_bus_message_unref(reply);
  return sent;
}

// Whether a node answers a range of its text ending at `end` (-1: at its end) with its text.
bool answersRange(const BusPageNode& node, std::int32_t end) {
  using Answers = BusPageNode::TextAnswers;
  switch (node.textAnswers) {
    case Answers::asked:
    case Answers::whole:
      return true;
    case Answers::emptyPastEnd:
      return end <= static_cast<std::int32_t>(codePointCount(node.text));
    case Answers::none:
      return false;
  }
  return true;
}

int getText(sd_bus_message* message, void* userdata, sd_bus_error* error) {
  auto& state = stateOf(userdata);
  PairCall call;
  if (const int status = readPairCall(message, state, error, call); status < 0) return status;
  const auto [index, start, end] = call;
  {
    std::lock_guard lock(state.mutex);
    ++state.textQuestions[static_cast<std::size_t>(index)];
  }
  layOut(state, index);
  const auto& node = state.nodes[static_cast<std::size_t>(index)];
  if (!answersRange(node, end)) return replyBytes(message, {});
  if (node.textAnswers == BusPageNode::TextAnswers::whole) return replyBytes(message, node.text);
  auto text = codePointsOf(node.text, start, end);
  if (state.toolkit == "Gecko" && isUnfilled(state, true)) text = objectsOf(text);
  return replyBytes(message, text);
}

// Where a character of a text laid out in lines stands: its line and its column.
struct LinePlace {
  std::int32_t line = 0;
  std::int32_t column = 0;
};

LinePlace linePlaceOf(const std::string& text, std::int32_t offset) {
  LinePlace place;
  std::int32_t index = 0;
  for (auto at = CodePoints(text).begin(); at != std::default_sentinel && index < offset; ++at, ++index) {
    if (*at == U'\n') {
      ++place.line;
      place.column = 0;
    } else {
      ++place.column;
    }
  }
  return place;
}

// The character of a text laid out in lines at a line and a column; -1 past the end of the line.
std::int32_t offsetAtLinePlace(const std::string& text, LinePlace wanted) {
  LinePlace place;
  std::int32_t index = 0;
  for (auto at = CodePoints(text).begin(); at != std::default_sentinel; ++at, ++index) {
    if (*at == U'\n') {
      if (place.line == wanted.line) return -1;
      ++place.line;
      place.column = 0;
      continue;
    }
    if (place.line == wanted.line && place.column == wanted.column) return index;
    ++place.column;
  }
  return -1;
}

// The top left of a text laid out in lines, as it stands scrolled inside its frame.
std::pair<std::int32_t, std::int32_t> linesOrigin(const BusPageNode& node) {
  return {node.extents[0] + node.padding, node.extents[1] + node.padding - node.scrolledBy};
}

// The place of the characters from `start` to `end` of the node at `index`, as the reply to the call.
int replyRangePlace(sd_bus_message* message, BusPageState& state, int index, std::int32_t start, std::int32_t end,
                    sd_bus_error* error) {
  layOut(state, index);
  const auto& node = state.nodes[static_cast<std::size_t>(index)];
  if (node.rangesUnanswered) return sd_bus_error_set(error, SD_BUS_ERROR_FAILED, "The range has no place.");
  if (isUnfilled(state)) return sd_bus_reply_method_return(message, "iiii", 0, 0, 0, 0);
  if (node.onePlace) {
    const auto& [x, y, width, height] = *node.onePlace;
    return sd_bus_reply_method_return(message, "iiii", x, y, width, height);
  }
  if (node.lineHeight > 0) {
    const auto [left, top] = linesOrigin(node);
    const auto place = linePlaceOf(node.text, start);
    const auto last = linePlaceOf(node.text, std::max(start, end - 1));
    if (last.line > place.line) {
      // A range over several lines is the box of its lines, as wide as the frame inside its padding.
      return sd_bus_reply_method_return(message, "iiii", left, top + place.line * node.lineHeight,
                                        node.extents[2] - 2 * node.padding,
                                        (last.line - place.line + 1) * node.lineHeight);
    }
    return sd_bus_reply_method_return(message, "iiii", left + place.column * characterWidth,
                                      top + place.line * node.lineHeight, (end - start) * characterWidth,
                                      node.lineHeight);
  }
  const auto& [x, y, width, height] = node.extents;
  const std::int32_t left = node.rightToLeft ? x + width - end * characterWidth : x + start * characterWidth;
  return sd_bus_reply_method_return(message, "iiii", left, y, (end - start) * characterWidth, height);
}

int getRangeExtents(sd_bus_message* message, void* userdata, sd_bus_error* error) {
  auto& state = stateOf(userdata);
  PairCall call;
  if (const int status = readPairCall(message, state, error, call); status < 0) return status;
  return replyRangePlace(message, state, call.index, call.first, call.second, error);
}

// A character's place is that of its one-character range: the page's inline elements are never
// taken into it.
int getCharacterExtents(sd_bus_message* message, void* userdata, sd_bus_error* error) {
  auto& state = stateOf(userdata);
  const int index = indexOf(state, sd_bus_message_get_path(message));
  if (index < 0) return noSuchNode(error);
  std::int32_t offset = 0;
  if (const int status = sd_bus_message_read(message, "i", &offset); status < 0) return status;
  return replyRangePlace(message, state, index, offset, offset + 1, error);
}

int getOffsetAtPoint(sd_bus_message* message, void* userdata, sd_bus_error* error) {
  auto& state = stateOf(userdata);
  PairCall call;
  if (const int status = readPairCall(message, state, error, call); status < 0) return status;
  const auto [index, x, y] = call;
  {
    std::lock_guard lock(state.mutex);
    ++state.offsetQuestions;
  }
  layOut(state, index);
  const auto& node = state.nodes[static_cast<std::size_t>(index)];
  if (node.lineHeight > 0) {
    const auto [left, top] = linesOrigin(node);
    const bool onPadding = x < node.extents[0] + node.padding || y < node.extents[1] + node.padding ||
                           y >= node.extents[1] + node.extents[3] - node.padding;
    const std::int32_t answeredTop = node.pointsIgnoreScroll ? top + node.scrolledBy : top;
    if (onPadding || x < left || y < answeredTop) return sd_bus_reply_method_return(message, "i", -1);
    const LinePlace place{(y - answeredTop) / node.lineHeight, (x - left) / characterWidth};
    return sd_bus_reply_method_return(message, "i", offsetAtLinePlace(node.text, place));
  }
  const auto length = static_cast<std::int32_t>(codePointCount(node.text));
  const std::int32_t right = node.extents[0] + node.extents[2];
  if (node.rightToLeft && x >= right) return sd_bus_reply_method_return(message, "i", -1);
  const std::int32_t offset =
      node.rightToLeft ? (right - 1 - x) / characterWidth : (x - node.extents[0]) / characterWidth;
  return sd_bus_reply_method_return(message, "i", offset >= 0 && offset < length ? offset : -1);
}

int characterCount(sd_bus*, const char* path, const char*, const char*, sd_bus_message* reply, void* userdata,
                   sd_bus_error* error) {
  auto& state = stateOf(userdata);
  const int index = indexOf(state, path);
  if (index < 0) return noSuchNode(error);
  layOut(state, index);
  const auto& node = state.nodes[static_cast<std::size_t>(index)];
  const auto count = node.characterCount.value_or(static_cast<std::int32_t>(codePointCount(node.text)));
  return sd_bus_message_append(reply, "i", count);
}

// The shape of the table a Table question is sent to; nothing, with the error set, for a node that
// is none. A grid is a table whose cells are all its children.
std::optional<BusPageNode::Table> tableOf(BusPageState& state, const char* path, sd_bus_error* error) {
  const int index = indexOf(state, path);
  if (index >= 0) {
    const auto& node = nodeAt(state, index);
    if (node.table) return node.table;
    if (node.grid) return BusPageNode::Table{.rows = node.grid->rows, .columns = node.grid->columns};
  }
  sd_bus_error_set(error, "org.freedesktop.DBus.Error.UnknownInterface", "The node is no table.");
  return std::nullopt;
}

int tableRows(sd_bus*, const char* path, const char*, const char*, sd_bus_message* reply, void* userdata,
              sd_bus_error* error) {
  const auto table = tableOf(stateOf(userdata), path, error);
  return !table ? -1 : sd_bus_message_append(reply, "i", table->rows);
}

int tableColumns(sd_bus*, const char* path, const char*, const char*, sd_bus_message* reply, void* userdata,
                 sd_bus_error* error) {
  const auto table = tableOf(stateOf(userdata), path, error);
  return !table ? -1 : sd_bus_message_append(reply, "i", table->columns);
}

// The child number of the cell at a row and a column; -1 outside the table or past what a child
// number can say.
std::int64_t childNumberAt(const BusPageNode::Table& table, std::int32_t row, std::int32_t column) {
  const bool inside = row >= 0 && row < table.rows && column >= 0 && column < table.columns;
  const std::int64_t at = std::int64_t{table.firstCell} + std::int64_t{row} * table.columns + column;
  return inside && at <= INT32_MAX ? at : -1;
}

int getIndexAt(sd_bus_message* message, void* userdata, sd_bus_error* error) {
  const auto table = tableOf(stateOf(userdata), sd_bus_message_get_path(message), error);
  if (!table) return -1;
  std::int32_t row = 0;
  std::int32_t column = 0;
  if (sd_bus_message_read(message, "ii", &row, &column) < 0) return -1;
  return sd_bus_reply_method_return(message, "i", static_cast<std::int32_t>(childNumberAt(*table, row, column)));
}

int getAccessibleAt(sd_bus_message* message, void* userdata, sd_bus_error* error) {
  auto& state = stateOf(userdata);
  PairCall call;
  if (const int status = readPairCall(message, state, error, call); status < 0) return status;
  const auto table = tableOf(state, sd_bus_message_get_path(message), error);
  if (!table) return -1;
  const auto number = childNumberAt(*table, call.first, call.second);
  const auto& node = nodeAt(state, call.index);
  if (node.grid) return replyReference(message, state, number < 0 ? -1 : madeCell(state, call.index, number));
  const bool held = number >= 0 && number < static_cast<std::int64_t>(node.children.size());
  return replyReference(message, state, held ? node.children[static_cast<std::size_t>(number)] : -1);
}

// The row or the column of a child number.
int replyPlaceOfIndex(sd_bus_message* message, void* userdata, sd_bus_error* error, bool row) {
  const auto table = tableOf(stateOf(userdata), sd_bus_message_get_path(message), error);
  if (!table) return -1;
  std::int32_t index = 0;
  if (sd_bus_message_read(message, "i", &index) < 0) return -1;
  const std::int32_t cell = index - table->firstCell;
  if (cell < 0 || table->columns <= 0) return sd_bus_reply_method_return(message, "i", -1);
  return sd_bus_reply_method_return(message, "i", row ? cell / table->columns : cell % table->columns);
}

int getRowAtIndex(sd_bus_message* message, void* userdata, sd_bus_error* error) {
  return replyPlaceOfIndex(message, userdata, error, true);
}

int getColumnAtIndex(sd_bus_message* message, void* userdata, sd_bus_error* error) {
  return replyPlaceOfIndex(message, userdata, error, false);
}

// --- Document ---

// The document a Document question is sent to; nothing, with the error set, for a node that is no
// document viewer's.
const BusPageNode* viewerDocumentOf(BusPageState& state, const char* path, sd_bus_error* error) {
  const int index = indexOf(state, path);
  if (index >= 0 && nodeAt(state, index).currentPage) return &nodeAt(state, index);
  sd_bus_error_set(error, "org.freedesktop.DBus.Error.UnknownInterface", "The node is no document.");
  return nullptr;
}

int currentPageNumber(sd_bus*, const char* path, const char*, const char*, sd_bus_message* reply, void* userdata,
                      sd_bus_error* error) {
  const auto* document = viewerDocumentOf(stateOf(userdata), path, error);
  if (document == nullptr || !document->currentPage) return -1;
  return sd_bus_message_append(reply, "i", *document->currentPage);
}

int pageCount(sd_bus*, const char* path, const char*, const char*, sd_bus_message* reply, void* userdata,
              sd_bus_error* error) {
  const auto* document = viewerDocumentOf(stateOf(userdata), path, error);
  return document == nullptr ? -1
                             : sd_bus_message_append(reply, "i", static_cast<std::int32_t>(document->children.size()));
}

// --- Collection ---

// The nodes below `index` (itself included) that have every state of `wanted`, in the tree's order,
// up to `count` of them. A grid's cells are all visited, as the application visits them to answer.
void collectMatches(BusPageState& state, int index, std::uint64_t wanted, std::size_t count, std::vector<int>& found) {
  if (found.size() >= count) return;
  if ((statesOf(state, nodeAt(state, index)) & wanted) == wanted) found.push_back(index);
  if (const auto grid = nodeAt(state, index).grid) {
    visitAllCells(state, *grid);
    const int first = madeCell(state, index, 0);
    if (found.size() < count && (statesOf(state, nodeAt(state, first)) & wanted) == wanted) found.push_back(first);
    return;
  }
  const auto children = nodeAt(state, index).children;
  for (const int child : children) collectMatches(state, child, wanted, count, found);
}

// A rule's states are its first field; the rest of it is taken to match anything.
int getMatches(sd_bus_message* message, void* userdata, sd_bus_error* error) {
  auto& state = stateOf(userdata);
  const int index = indexOf(state, sd_bus_message_get_path(message));
  if (index < 0) return noSuchNode(error);
  std::uint64_t wanted = 0;
  if (sd_bus_message_enter_container(message, 'r', "aiia{ss}iaiiasib") < 0) return -1;
  if (sd_bus_message_enter_container(message, 'a', "i") < 0) return -1;
  for (int word = 0; word < 2; ++word) {
    std::int32_t bits = 0;
    if (sd_bus_message_read(message, "i", &bits) <= 0) break;
    wanted |= std::uint64_t{static_cast<std::uint32_t>(bits)} << (32 * word);
  }
  sd_bus_message_exit_container(message);
  if (sd_bus_message_skip(message, "ia{ss}iaiiasib") < 0) return -1;
  sd_bus_message_exit_container(message);
  std::uint32_t sort = 0;
  std::int32_t count = 0;
  int traverse = 0;
  if (sd_bus_message_read(message, "uib", &sort, &count, &traverse) < 0) return -1;
  std::vector<int> found;
  collectMatches(state, index, wanted, count > 0 ? static_cast<std::size_t>(count) : SIZE_MAX, found);
  sd_bus_message* reply = nullptr;
  if (sd_bus_message_new_method_return(message, &reply) < 0) return -1;
  sd_bus_message_open_container(reply, 'a', "(so)");
  for (const int match : found) appendReference(reply, state, match);
  sd_bus_message_close_container(reply);
  const int sent = sd_bus_send(nullptr, reply, nullptr);
  sd_bus_message_unref(reply);
  return sent;
}

int countCall(sd_bus_message* message, void* userdata, sd_bus_error*) {
  std::uint8_t type = 0;
  if (sd_bus_message_get_type(message, &type) >= 0 && type == SD_BUS_MESSAGE_METHOD_CALL) {
    auto& state = stateOf(userdata);
    {
      std::lock_guard lock(state.mutex);
      ++state.calls;
    }
    spend(state.delayPerQuestion);
  }
  return 0;
}

int toolkitName(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* userdata, sd_bus_error*) {
  return sd_bus_message_append(reply, "s", stateOf(userdata).toolkit.c_str());
}

int toolkitVersion(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* userdata,
                   sd_bus_error*) {
  return sd_bus_message_append(reply, "s", stateOf(userdata).version.c_str());
}

int applicationBusAddress(sd_bus_message* message, void* userdata, sd_bus_error* error) {
  auto& state = stateOf(userdata);
  std::lock_guard lock(state.mutex);
  if (!state.directAddress) {
    return sd_bus_error_set_const(error, "org.freedesktop.DBus.Error.NotSupported", "No connection of its own.");
  }
  return sd_bus_reply_method_return(message, "s", state.directAddress->c_str());
}

const sd_bus_vtable accessibleTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("GetRole", "", "u", getRole, 0),
    SD_BUS_METHOD("GetState", "", "au", getState, 0),
    SD_BUS_METHOD("GetAttributes", "", "a{ss}", getAttributes, 0),
    SD_BUS_METHOD("GetChildren", "", "a(so)", getChildren, 0),
    SD_BUS_METHOD("GetChildAtIndex", "i", "(so)", getChildAtIndex, 0),
    SD_BUS_METHOD("GetIndexInParent", "", "i", getIndexInParent, 0),
    SD_BUS_METHOD("GetRelationSet", "", "a(ua(so))", getRelationSet, 0),
    SD_BUS_PROPERTY("Parent", "(so)", parent, 0, 0),
    SD_BUS_PROPERTY("Name", "s", name, 0, 0),
    SD_BUS_PROPERTY("ChildCount", "i", childCount, 0, 0),
    SD_BUS_VTABLE_END,
};
const sd_bus_vtable componentTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("GetExtents", "u", "(iiii)", getExtents, 0),
    SD_BUS_METHOD("GetAccessibleAtPoint", "iiu", "(so)", getAccessibleAtPoint, 0),
    SD_BUS_VTABLE_END,
};
const sd_bus_vtable textTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("GetText", "ii", "s", getText, 0),
    SD_BUS_METHOD("GetRangeExtents", "iiu", "iiii", getRangeExtents, 0),
    SD_BUS_METHOD("GetCharacterExtents", "iu", "iiii", getCharacterExtents, 0),
    SD_BUS_METHOD("GetOffsetAtPoint", "iiu", "i", getOffsetAtPoint, 0),
    SD_BUS_PROPERTY("CharacterCount", "i", characterCount, 0, 0),
    SD_BUS_VTABLE_END,
};
const sd_bus_vtable tableTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("GetIndexAt", "ii", "i", getIndexAt, 0),
    SD_BUS_METHOD("GetAccessibleAt", "ii", "(so)", getAccessibleAt, 0),
    SD_BUS_METHOD("GetRowAtIndex", "i", "i", getRowAtIndex, 0),
    SD_BUS_METHOD("GetColumnAtIndex", "i", "i", getColumnAtIndex, 0),
    SD_BUS_PROPERTY("NRows", "i", tableRows, 0, 0),
    SD_BUS_PROPERTY("NColumns", "i", tableColumns, 0, 0),
    SD_BUS_VTABLE_END,
};
const sd_bus_vtable documentTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("CurrentPageNumber", "i", currentPageNumber, 0, 0),
    SD_BUS_PROPERTY("PageCount", "i", pageCount, 0, 0),
    SD_BUS_VTABLE_END,
};
const sd_bus_vtable collectionTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("GetMatches", "(aiia{ss}iaiiasib)uib", "a(so)", getMatches, 0),
    SD_BUS_VTABLE_END,
};
const sd_bus_vtable applicationTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("ToolkitName", "s", toolkitName, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Version", "s", toolkitVersion, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_METHOD("GetApplicationBusAddress", "", "s", applicationBusAddress, 0),
    SD_BUS_VTABLE_END,
};

// Announces what changed on a node, as a toolkit does: the events carry the detail, two numbers, a
// value and no properties.
void announceName(sd_bus* bus, const BusPageState& state, int index, const std::string& name) {
  sd_bus_emit_signal(bus, pathOf(state, index).c_str(), "org.a11y.atspi.Event.Object", "PropertyChange", "siiva{sv}",
                     "accessible-name", 0, 0, "s", name.c_str(), 0);
}

void announceText(sd_bus* bus, const BusPageState& state, int index, const std::string& text) {
  sd_bus_emit_signal(bus, pathOf(state, index).c_str(), "org.a11y.atspi.Event.Object", "TextChanged", "siiva{sv}",
                     "insert", 0, static_cast<std::int32_t>(codePointCount(text)), "s", text.c_str(), 0);
}

// Takes the well-known name asked for, on the bus's thread, which alone names the nodes.
void takeName(sd_bus* bus, BusPageState& state) {
  if (!state.nameToTake) return;
  const bool taken = sd_bus_request_name(bus, state.nameToTake->c_str(), 0) >= 0;
  if (taken) state.busName = *state.nameToTake;
  state.nameToTake.reset();
  state.nameTaken = taken;
}

// The changes of a flood that are due by now, made and announced on the bus's thread, which alone
// touches the nodes while the application serves them. A change alternates its announcement between
// the name and the text.
void floodDue(sd_bus* bus, BusPageState& state) {
  std::lock_guard lock(state.mutex);
  takeName(bus, state);
  for (auto& [index, name] : state.renames) {
    state.nodes[static_cast<std::size_t>(index)].name = name;
    announceName(bus, state, index, name);
  }
  state.renames.clear();
  for (const auto& [index, extents] : state.moves) state.nodes[static_cast<std::size_t>(index)].extents = extents;
  state.moves.clear();
  if (!state.flood) return;
  auto& flood = *state.flood;
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - flood.start).count();
  const auto due = static_cast<long>(elapsed * flood.perSecond);
  auto& node = state.nodes[static_cast<std::size_t>(flood.index)];
  for (; flood.changes < due; ++flood.changes) {
    const std::string text = "Change " + std::to_string(flood.changes);
    node.name = text;
    node.text = text;
    if (flood.changes % 2 == 0) {
      announceName(bus, state, flood.index, text);
    } else {
      announceText(bus, state, flood.index, text);
    }
  }
  state.floodText = node.text;
  state.floodChanges = flood.changes;
}

// Sees every message before it is served: a question about a node that hangs the application is
// left unanswered, and so is every question after it.
int hangWhenAsked(sd_bus_message* message, void* userdata, sd_bus_error*) {
  auto& state = stateOf(userdata);
  if (!sd_bus_message_is_method_call(message, nullptr, nullptr)) return 0;
  const char* path = sd_bus_message_get_path(message);
  const int index = path == nullptr ? -1 : indexOf(state, path);
  if (index < 0 || !state.nodes[static_cast<std::size_t>(index)].hangsWhenAsked) return 0;
  state.hung = true;
  state.answering = false;
  return 1;
}

int onEmbedded(sd_bus_message* reply, void* userdata, sd_bus_error*) {
  if (!sd_bus_message_is_method_error(reply, nullptr)) stateOf(userdata).embedded = true;
  return 1;
}

constexpr std::uint64_t idleWaitMicroseconds = 20000;
constexpr std::uint64_t floodWaitMicroseconds = 500;
constexpr double embedSeconds = 10;

}  // namespace

BusPageApplication::BusPageApplication(std::vector<BusPageNode> nodes, std::string toolkit, double fillSeconds,
                                       std::string version)
    : BusPageApplication(std::move(nodes), std::move(toolkit), fillSeconds, std::move(version), false) {}

std::unique_ptr<BusPageApplication> BusPageApplication::listed(std::vector<BusPageNode> nodes,
                                                               const std::optional<std::string>& busAddress) {
  return std::unique_ptr<BusPageApplication>(new BusPageApplication(std::move(nodes), "GTK", 0, "", true, busAddress));
}

BusPageApplication::BusPageApplication(std::vector<BusPageNode> nodes, std::string toolkit, double fillSeconds,
                                       std::string version, bool listed, const std::optional<std::string>& busAddress)
    : state_(std::make_unique<BusPageState>()) {
  state_->nodes.assign(std::make_move_iterator(nodes.begin()), std::make_move_iterator(nodes.end()));
  state_->toolkit = std::move(toolkit);
  state_->version = std::move(version);
  state_->fillSeconds = fillSeconds;
  state_->listed = listed;
  state_->placeQuestions.assign(state_->nodes.size(), 0);
  state_->stateQuestions.assign(state_->nodes.size(), 0);
  state_->textQuestions.assign(state_->nodes.size(), 0);
  state_->childrenQuestions.assign(state_->nodes.size(), 0);
  state_->layoutQuestions.assign(state_->nodes.size(), 0);
  state_->listedBy.assign(state_->nodes.size(), {-1, -1});
  for (std::size_t index = state_->nodes.size(); index-- > 0;) {
    const auto& children = state_->nodes[index].children;
    for (std::size_t at = 0; at < children.size(); ++at) {
      state_->listedBy.at(static_cast<std::size_t>(children[at])) = {static_cast<int>(index), static_cast<int>(at)};
    }
  }
  serve(busAddress);
}

void BusPageApplication::serve(const std::optional<std::string>& busAddress) {
  const auto address = busAddress ? busAddress : desktopAccessibilityBusAddress();
  const char* name = nullptr;
  void* data = state_.get();
  // The bus is trusted: a toolkit answers every caller, where sd-bus would first ask the bus for the
  // caller's credentials, one round trip more for each question.
  const bool served =
      address && sd_bus_new(&bus_) >= 0 && sd_bus_set_address(bus_, address->c_str()) >= 0 &&
      sd_bus_set_bus_client(bus_, 1) >= 0 && sd_bus_set_trusted(bus_, 1) >= 0 && sd_bus_start(bus_) >= 0 &&
      sd_bus_add_fallback_vtable(bus_, nullptr, nodePrefix, "org.a11y.atspi.Accessible", accessibleTable, nullptr,
                                 data) >= 0 &&
      sd_bus_add_fallback_vtable(bus_, nullptr, nodePrefix, "org.a11y.atspi.Component", componentTable, nullptr,
                                 data) >= 0 &&
      sd_bus_add_fallback_vtable(bus_, nullptr, nodePrefix, "org.a11y.atspi.Text", textTable, nullptr, data) >= 0 &&
      sd_bus_add_fallback_vtable(bus_, nullptr, nodePrefix, "org.a11y.atspi.Table", tableTable, nullptr, data) >= 0 &&
      sd_bus_add_fallback_vtable(bus_, nullptr, nodePrefix, "org.a11y.atspi.Document", documentTable, nullptr, data) >=
          0 &&
      sd_bus_add_fallback_vtable(bus_, nullptr, nodePrefix, "org.a11y.atspi.Collection", collectionTable, nullptr,
                                 data) >= 0 &&
      sd_bus_add_filter(bus_, nullptr, countCall, data) >= 0 &&
      sd_bus_add_object_vtable(bus_, nullptr, rootPath, "org.a11y.atspi.Application", applicationTable, data) >= 0 &&
      (!state_->listed ||
       sd_bus_add_object_vtable(bus_, nullptr, rootPath, "org.a11y.atspi.Accessible", accessibleTable, data) >= 0) &&
      sd_bus_add_filter(bus_, nullptr, hangWhenAsked, data) >= 0 && sd_bus_get_unique_name(bus_, &name) >= 0;
  if (!served) throw std::runtime_error("Could not serve a page on the accessibility bus.");
  name_ = name;
  state_->busName = name_;
  // The registry lists an application once it has embedded its root in the registry's.
  if (state_->listed) {
    sd_bus_call_method_async(bus_, nullptr, "org.a11y.atspi.Registry", rootPath, "org.a11y.atspi.Socket", "Embed",
                             onEmbedded, data, "(so)", name, rootPath);
  }
  thread_ = std::thread([this] {
    while (!stop_) {
      floodDue(bus_, *state_);
      if (!state_->answering) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      if (sd_bus_process(bus_, nullptr) > 0) continue;
      const bool flooding = [this] {
        std::lock_guard lock(state_->mutex);
        return state_->flood.has_value();
      }();
      if (sd_bus_wait(bus_, flooding ? floodWaitMicroseconds : idleWaitMicroseconds) > 0 && state_->answerDelay > 0) {
        std::this_thread::sleep_for(std::chrono::duration<double>(state_->answerDelay.load()));
      }
    }
  });
  const auto start = std::chrono::steady_clock::now();
  while (state_->listed && !state_->embedded &&
         std::chrono::steady_clock::now() - start < std::chrono::duration<double>(embedSeconds)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (state_->listed && !state_->embedded) throw std::runtime_error("The registry did not list the application.");
}

BusPageApplication::~BusPageApplication() {
  stop_ = true;
  thread_.join();
  sd_bus_flush_close_unref(bus_);
}

desktop::Element BusPageApplication::element(int index) const { return {name_, pathOf(*state_, index)}; }

int BusPageApplication::placeQuestions(int index) {
  std::lock_guard lock(state_->mutex);
  return state_->placeQuestions.at(static_cast<std::size_t>(index));
}

int BusPageApplication::pointQuestions() {
  std::lock_guard lock(state_->mutex);
  return state_->pointQuestions;
}

int BusPageApplication::offsetQuestions() {
  std::lock_guard lock(state_->mutex);
  return state_->offsetQuestions;
}

std::int64_t BusPageApplication::cellsMade() {
  std::lock_guard lock(state_->mutex);
  return state_->cellsMade;
}

std::int64_t BusPageApplication::calls() {
  std::lock_guard lock(state_->mutex);
  return state_->calls;
}

void BusPageApplication::offerDirectConnection(std::string address) {
  std::lock_guard lock(state_->mutex);
  state_->directAddress = std::move(address);
}

void BusPageApplication::startFlood(int index, int perSecond) {
  std::lock_guard lock(state_->mutex);
  state_->flood = BusPageState::Flood{index, perSecond, std::chrono::steady_clock::now(), 0};
}

std::string BusPageApplication::endFlood(long* changes) {
  std::lock_guard lock(state_->mutex);
  state_->flood.reset();
  if (changes != nullptr) *changes = state_->floodChanges;
  return state_->floodText;
}

void BusPageApplication::rename(int index, const std::string& name) {
  std::lock_guard lock(state_->mutex);
  state_->renames.emplace_back(index, name);
}

void BusPageApplication::move(int index, const std::array<std::int32_t, 4>& extents) {
  std::lock_guard lock(state_->mutex);
  state_->moves.emplace_back(index, extents);
}

void BusPageApplication::setAnswering(bool answering) { state_->answering = answering; }

void BusPageApplication::setAnswerDelay(double seconds) { state_->answerDelay = seconds; }

void BusPageApplication::setDelayPerQuestion(double seconds) { state_->delayPerQuestion = seconds; }

bool BusPageApplication::hasHung() const { return state_->hung; }

bool BusPageApplication::answerByName(const std::string& name) {
  {
    std::lock_guard lock(state_->mutex);
    state_->nameToTake = name;
    state_->nameTaken.reset();
  }
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < std::chrono::duration<double>(embedSeconds)) {
    {
      std::lock_guard lock(state_->mutex);
      if (const auto taken = state_->nameTaken) return *taken;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

int BusPageApplication::stateQuestions(int index) {
  std::lock_guard lock(state_->mutex);
  return state_->stateQuestions.at(static_cast<std::size_t>(index));
}

int BusPageApplication::textQuestions(int index) {
  std::lock_guard lock(state_->mutex);
  return state_->textQuestions.at(static_cast<std::size_t>(index));
}

int BusPageApplication::childrenQuestions(int index) {
  std::lock_guard lock(state_->mutex);
  return state_->childrenQuestions.at(static_cast<std::size_t>(index));
}

int BusPageApplication::layoutQuestions(int index) {
  std::lock_guard lock(state_->mutex);
  return state_->layoutQuestions.at(static_cast<std::size_t>(index));
}

}  // namespace tessaryn::testing
