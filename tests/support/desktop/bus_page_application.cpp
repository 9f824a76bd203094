#include "support/desktop/bus_page_application.hpp"

#include <atspi/atspi-constants.h>
#include <systemd/sd-bus.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <utility>

#include "tessaryn/foundation/text/utf8.hpp"

namespace tessaryn::testing {

struct BusPageState {
  std::vector<BusPageNode> nodes;
  std::string toolkit;
  std::string version;
  double fillSeconds = 0;
  std::string busName;
  std::mutex mutex;
  std::optional<std::chrono::steady_clock::time_point> firstQuestion;
  std::optional<std::chrono::steady_clock::time_point> firstTextQuestion;
  std::vector<int> placeQuestions;
  /// By node: how often its states and its text were asked for.
  std::vector<int> stateQuestions;
  std::vector<int> textQuestions;
  /// By node: the node that lists it among its children and its place there; -1 for none.
  std::vector<std::pair<int, int>> listedBy;
  /// Node 0 is the application's root, listed by the registry.
  bool listed = false;
  std::atomic<bool> embedded{false};
  std::atomic<bool> answering{true};
  std::atomic<bool> hung{false};
  std::atomic<double> answerDelay{0};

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
  /// The address that "GetApplicationBusAddress" answers, under `mutex`; without one the call fails.
  std::optional<std::string> directAddress;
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

// A reference to a node; the null reference for -1.
int appendReference(sd_bus_message* message, const BusPageState& state, int index) {
  const std::string path = index < 0 ? "/org/a11y/atspi/null" : pathOf(state, index);
  return sd_bus_message_append(message, "(so)", state.busName.c_str(), path.c_str());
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

std::uint32_t bit(AtspiStateType state) { return 1U << static_cast<unsigned>(state); }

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
  std::uint32_t word = bit(ATSPI_STATE_VISIBLE);
  if (!isUnfilled(state)) word |= bit(ATSPI_STATE_SHOWING) | bit(ATSPI_STATE_ENABLED) | bit(ATSPI_STATE_SENSITIVE);
  if (state.nodes[static_cast<std::size_t>(index)].active) word |= bit(ATSPI_STATE_ACTIVE);
  return sd_bus_reply_method_return(message, "au", 2, word, 0U);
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

int getChildren(sd_bus_message* message, void* userdata, sd_bus_error* error) {
  auto& state = stateOf(userdata);
  const int index = indexOf(state, sd_bus_message_get_path(message));
  if (index < 0) return noSuchNode(error);
  sd_bus_message* reply = nullptr;
  if (sd_bus_message_new_method_return(message, &reply) < 0) return -1;
  sd_bus_message_open_container(reply, 'a', "(so)");
  for (const int child : state.nodes[static_cast<std::size_t>(index)].children) {
    sd_bus_message_append(reply, "(so)", state.busName.c_str(), pathOf(state, child).c_str());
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
  const auto& node = state.nodes[static_cast<std::size_t>(index)];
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

int getAccessibleAtPoint(sd_bus_message* message, void* userdata, sd_bus_error* error) {
  auto& state = stateOf(userdata);
  PairCall call;
  if (const int status = readPairCall(message, state, error, call); status < 0) return status;
  const auto [index, x, y] = call;
  int hit = -1;
  if (!isUnfilled(state)) {
    for (const int child : state.nodes[static_cast<std::size_t>(index)].children) {
      const auto& node = state.nodes[static_cast<std::size_t>(child)];
      if (!node.neverPlaced && holds(node.extents, x, y)) {
        hit = child;
        break;
      }
    }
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

int getText(sd_bus_message* message, void* userdata, sd_bus_error* error) {
  auto& state = stateOf(userdata);
  PairCall call;
  if (const int status = readPairCall(message, state, error, call); status < 0) return status;
  const auto [index, start, end] = call;
  {
    std::lock_guard lock(state.mutex);
    ++state.textQuestions[static_cast<std::size_t>(index)];
  }
  auto text = codePointsOf(state.nodes[static_cast<std::size_t>(index)].text, start, end);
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

int getRangeExtents(sd_bus_message* message, void* userdata, sd_bus_error* error) {
  auto& state = stateOf(userdata);
  PairCall call;
  if (const int status = readPairCall(message, state, error, call); status < 0) return status;
  const auto [index, start, end] = call;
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
  return sd_bus_reply_method_return(message, "iiii", x + start * characterWidth, y, (end - start) * characterWidth,
                                    height);
}

int getOffsetAtPoint(sd_bus_message* message, void* userdata, sd_bus_error* error) {
  auto& state = stateOf(userdata);
  PairCall call;
  if (const int status = readPairCall(message, state, error, call); status < 0) return status;
  const auto [index, x, y] = call;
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
  const std::int32_t offset = (x - node.extents[0]) / characterWidth;
  return sd_bus_reply_method_return(message, "i", offset >= 0 && offset < length ? offset : -1);
}

int characterCount(sd_bus*, const char* path, const char*, const char*, sd_bus_message* reply, void* userdata,
                   sd_bus_error* error) {
  auto& state = stateOf(userdata);
  const int index = indexOf(state, path);
  if (index < 0) return noSuchNode(error);
  const auto count = static_cast<std::int32_t>(codePointCount(state.nodes[static_cast<std::size_t>(index)].text));
  return sd_bus_message_append(reply, "i", count);
}

// The table a Table question is sent to; nothing, with the error set, for a node that is none.
const BusPageNode::Table* tableOf(BusPageState& state, const char* path, sd_bus_error* error) {
  const int index = indexOf(state, path);
  const auto* table = index < 0 ? nullptr : &state.nodes[static_cast<std::size_t>(index)].table;
  if (table == nullptr || !*table) {
    sd_bus_error_set(error, "org.freedesktop.DBus.Error.UnknownInterface", "The node is no table.");
    return nullptr;
  }
  return &**table;
}

int tableRows(sd_bus*, const char* path, const char*, const char*, sd_bus_message* reply, void* userdata,
              sd_bus_error* error) {
  const auto* table = tableOf(stateOf(userdata), path, error);
  return table == nullptr ? -1 : sd_bus_message_append(reply, "i", table->rows);
}

int tableColumns(sd_bus*, const char* path, const char*, const char*, sd_bus_message* reply, void* userdata,
                 sd_bus_error* error) {
  const auto* table = tableOf(stateOf(userdata), path, error);
  return table == nullptr ? -1 : sd_bus_message_append(reply, "i", table->columns);
}

int getIndexAt(sd_bus_message* message, void* userdata, sd_bus_error* error) {
  const auto* table = tableOf(stateOf(userdata), sd_bus_message_get_path(message), error);
  if (table == nullptr) return -1;
  std::int32_t row = 0;
  std::int32_t column = 0;
  if (sd_bus_message_read(message, "ii", &row, &column) < 0) return -1;
  const bool inside = row >= 0 && row < table->rows && column >= 0 && column < table->columns;
  const std::int64_t at = std::int64_t{table->firstCell} + std::int64_t{row} * table->columns + column;
  return sd_bus_reply_method_return(message, "i", inside ? static_cast<std::int32_t>(at) : -1);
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
    SD_BUS_METHOD("GetOffsetAtPoint", "iiu", "i", getOffsetAtPoint, 0),
    SD_BUS_PROPERTY("CharacterCount", "i", characterCount, 0, 0),
    SD_BUS_VTABLE_END,
};
const sd_bus_vtable tableTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("GetIndexAt", "ii", "i", getIndexAt, 0),
    SD_BUS_PROPERTY("NRows", "i", tableRows, 0, 0),
    SD_BUS_PROPERTY("NColumns", "i", tableColumns, 0, 0),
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

// The changes of a flood that are due by now, made and announced on the bus's thread, which alone
// touches the nodes while the application serves them. A change alternates its announcement between
// the name and the text.
void floodDue(sd_bus* bus, BusPageState& state) {
  std::lock_guard lock(state.mutex);
  for (auto& [index, name] : state.renames) {
    state.nodes[static_cast<std::size_t>(index)].name = name;
    announceName(bus, state, index, name);
  }
  state.renames.clear();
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

std::unique_ptr<BusPageApplication> BusPageApplication::listed(std::vector<BusPageNode> nodes) {
  return std::unique_ptr<BusPageApplication>(new BusPageApplication(std::move(nodes), "GTK", 0, "", true));
}

BusPageApplication::BusPageApplication(std::vector<BusPageNode> nodes, std::string toolkit, double fillSeconds,
                                       std::string version, bool listed)
    : state_(std::make_unique<BusPageState>()) {
  state_->nodes = std::move(nodes);
  state_->toolkit = std::move(toolkit);
  state_->version = std::move(version);
  state_->fillSeconds = fillSeconds;
  state_->listed = listed;
  state_->placeQuestions.assign(state_->nodes.size(), 0);
  state_->stateQuestions.assign(state_->nodes.size(), 0);
  state_->textQuestions.assign(state_->nodes.size(), 0);
  state_->listedBy.assign(state_->nodes.size(), {-1, -1});
  for (std::size_t index = state_->nodes.size(); index-- > 0;) {
    const auto& children = state_->nodes[index].children;
    for (std::size_t at = 0; at < children.size(); ++at) {
      state_->listedBy.at(static_cast<std::size_t>(children[at])) = {static_cast<int>(index), static_cast<int>(at)};
    }
  }
  serve();
}

void BusPageApplication::serve() {
  sd_bus* session = nullptr;
  sd_bus_message* reply = nullptr;
  const char* address = nullptr;
  const char* name = nullptr;
  void* data = state_.get();
  const bool served =
      sd_bus_open_user(&session) >= 0 &&
      sd_bus_call_method(session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", nullptr, &reply, "") >=
          0 &&
      sd_bus_message_read(reply, "s", &address) >= 0 && sd_bus_new(&bus_) >= 0 &&
      sd_bus_set_address(bus_, address) >= 0 && sd_bus_set_bus_client(bus_, 1) >= 0 && sd_bus_start(bus_) >= 0 &&
      sd_bus_add_fallback_vtable(bus_, nullptr, nodePrefix, "org.a11y.atspi.Accessible", accessibleTable, nullptr,
                                 data) >= 0 &&
      sd_bus_add_fallback_vtable(bus_, nullptr, nodePrefix, "org.a11y.atspi.Component", componentTable, nullptr,
                                 data) >= 0 &&
      sd_bus_add_fallback_vtable(bus_, nullptr, nodePrefix, "org.a11y.atspi.Text", textTable, nullptr, data) >= 0 &&
      sd_bus_add_fallback_vtable(bus_, nullptr, nodePrefix, "org.a11y.atspi.Table", tableTable, nullptr, data) >= 0 &&
      sd_bus_add_object_vtable(bus_, nullptr, rootPath, "org.a11y.atspi.Application", applicationTable, data) >= 0 &&
      (!state_->listed ||
       sd_bus_add_object_vtable(bus_, nullptr, rootPath, "org.a11y.atspi.Accessible", accessibleTable, data) >= 0) &&
      sd_bus_add_filter(bus_, nullptr, hangWhenAsked, data) >= 0 && sd_bus_get_unique_name(bus_, &name) >= 0;
  if (reply != nullptr) sd_bus_message_unref(reply);
  if (session != nullptr) sd_bus_unref(session);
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

void BusPageApplication::setAnswering(bool answering) { state_->answering = answering; }

void BusPageApplication::setAnswerDelay(double seconds) { state_->answerDelay = seconds; }

bool BusPageApplication::hasHung() const { return state_->hung; }

int BusPageApplication::stateQuestions(int index) {
  std::lock_guard lock(state_->mutex);
  return state_->stateQuestions.at(static_cast<std::size_t>(index));
}

int BusPageApplication::textQuestions(int index) {
  std::lock_guard lock(state_->mutex);
  return state_->textQuestions.at(static_cast<std::size_t>(index));
}

}  // namespace tessaryn::testing
