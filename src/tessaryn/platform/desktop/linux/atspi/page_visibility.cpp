#include "tessaryn/platform/desktop/linux/atspi/page_visibility.hpp"

#include <algorithm>

#include "tessaryn/foundation/text/utf8.hpp"
#include "tessaryn/foundation/text/white_space.hpp"
#include "tessaryn/platform/desktop/linux/atspi/bus_text.hpp"
#include "tessaryn/platform/desktop/linux/atspi/calls.hpp"
#include "tessaryn/platform/desktop/linux/atspi/own_references.hpp"

namespace tessaryn::desktop::atspi {

namespace {

// The ends of a text are looked at this far inside its part in view, so that they fall on its
// first and last characters.
constexpr double endInset = 2;
// Nodes looked through on the way up from a node to an ancestor.
constexpr int maximumAncestors = 256;
// Documents in frames of others looked through on the way out from a document.
constexpr std::size_t maximumNestedDocuments = 8;

// Roles of running text, whose box is the union of the lines and columns it breaks into: the box of
// a paragraph that breaks from one column to the next lies over the text of both, so such a box is
// never taken for one that may cover a text.
constexpr AtspiRole runningTextRoles[] = {
    ATSPI_ROLE_PARAGRAPH, ATSPI_ROLE_HEADING,   ATSPI_ROLE_LINK,    ATSPI_ROLE_STATIC,
    ATSPI_ROLE_LABEL,     ATSPI_ROLE_LIST_ITEM, ATSPI_ROLE_CAPTION, ATSPI_ROLE_BLOCK_QUOTE,
};

bool isRunningText(std::optional<std::uint32_t> role) { return isRoleAmong(role, runningTextRoles); }

// The nearest of `node` and the nodes above it, as they were listed, for which `holds` is true;
// nothing when none is within `maximumAncestors` of it.
template <typename Holds>
std::optional<Element> nearestUp(const NodeMemory& memory, const Element& node, Holds holds) {
  std::optional<Element> current = node;
  for (int step = 0; current && step < maximumAncestors; ++step) {
    if (holds(*current)) return current;
    current = memory.listedBy(*current);
  }
  return std::nullopt;
}

}  // namespace

bool PageVisibility::showsByStates(const Element& element, const StateSet& states, Deadline limit) {
  if (has(states, ATSPI_STATE_SHOWING)) return true;
  return has(states, ATSPI_STATE_VISIBLE) && memory_.isInDrawing(element.container()) &&
         memory_.isGecko(element.busName, limit);
}

void PageVisibility::noteLook(const Element& element, const NodeFacts& facts) {
  if (isDrawing(facts) && memory_.isPageNode(element, facts.role)) memory_.rememberDrawing(element);
}

// A look at a document begins a read of its page, whether or not it has a frame.
void PageVisibility::noteFrame(const Element& element, const std::optional<Rect>& frame) {
  const auto document = memory_.documentOf(element);
  if (!document) return;
  if (*document == element) pageFrames_.beginLook(element);
  if (!frame) return;
  // Running text never covers another's: its box is the union of the lines it breaks into.
  pageFrames_.note(*document, element, *frame, !isRunningText(memory_.rememberedRole(element)));
}

std::optional<Rect> PageVisibility::pageFrameOf(const Element& element) const {
  const auto document = memory_.documentOf(element);
  if (!document) return std::nullopt;
  return pageFrames_.frameOf(*document, element);
}

// The box of a text's holder, cut at the box of an element around it that clips it; an empty box
// where nothing of the holder lies inside that box.
std::optional<Rect> PageVisibility::holderFrameOf(const Element& text, Deadline limit) {
  const auto own = ownHolderFrameOf(text, limit);
  const auto* clip = clippedAt_.find(text);
  if (clip == nullptr) return own;
  const Rect& box = *clip;
  return own ? intersection(*own, box).value_or(Rect{box.x, box.y, 0, 0}) : box;
}

std::optional<Rect> PageVisibility::ownHolderFrameOf(const Element& text, Deadline limit) {
  std::optional<Element> holder;
  if (text.isTextRun()) {
    holder = text.container();
  } else if (memory_.hasRole(text, ATSPI_ROLE_STATIC) && !memory_.isGecko(text.busName, limit)) {
    // Gecko's static nodes are elements of their own; its text runs are never children.
    holder = memory_.listedBy(text);
  }
  if (!holder) return std::nullopt;
  const auto frame = pageFrameOf(*holder);
  return frame ? partInListBox(*holder, *frame) : frame;
}

std::optional<Rect> PageVisibility::holderPart(const Element& text, const Rect& area, Deadline limit) {
  const auto holder = holderFrameOf(text, limit);
  if (!holder) return area;
  return intersection(area, *holder);
}

bool PageVisibility::isPageText(const Element& element) const {
  if (!memory_.isPageNode(element.container(), std::nullopt)) return false;
  return element.isTextRun() || memory_.hasRole(element, ATSPI_ROLE_STATIC);
}

void PageVisibility::hideUnshownText(const Element& element, const std::optional<std::array<std::int32_t, 4>>& extents,
                                     ElementInfo& info, Deadline limit) {
  if (info.hidden) return;
  const bool placedWithoutArea = hasNoArea(extents) && !isPlaceholderRange(extents) && !isPlaceholderExtents(extents);
  if (placedWithoutArea && isPageText(element)) {
    info.hidden = true;
    return;
  }
  if (!info.frame || isLegible(partInView(element, *info.frame, limit))) return;
  if (const auto box = optionBoxOf(element, *info.frame, limit)) {
    info.frame = box;
    info.visibilityUnverified = true;
    return;
  }
  info.hidden = true;
}

// The box of the option of a list box that holds a run Chromium places one point wide, whatever the
// option shows: the run is its option's whole label, drawn across the part of the option's box that
// shows, though where its characters lie is not told. Nothing for any other text.
std::optional<Rect> PageVisibility::optionBoxOf(const Element& text, const Rect& frame, Deadline limit) {
  if (!text.isTextRun() || frame.height < smallestLegible || memory_.isGecko(text.busName, limit)) return std::nullopt;
  const Element option = text.container();
  if (!memory_.hasRole(option, ATSPI_ROLE_LIST_ITEM)) return std::nullopt;
  const auto box = pageFrameOf(option);
  if (!box || !box->contains(Point{frame.x, frame.y + frame.height / 2})) return std::nullopt;
  const auto shown = holderFrameOf(text, limit);
  if (!isLegible(shown)) return std::nullopt;
  return shown;
}

// The part of an option's box inside the box of the list box that lists it: a list box shows its
// options only there and scrolls the others past its edges, where both browsers still mark one it
// cuts as showing. An empty box at the option's corner where none of it is inside; the box itself
// for any other element.
Rect PageVisibility::partInListBox(const Element& option, const Rect& box) const {
  const auto list = memory_.listedBy(option);
  if (!list || !memory_.hasRole(*list, ATSPI_ROLE_LIST_BOX)) return box;
  const auto listBox = pageFrameOf(*list);
  if (!listBox) return box;
  return intersection(box, *listBox).value_or(Rect{box.x, box.y, 0, 0});
}

// The document of the element and those around it, nearest first: a document in a frame of
// another lies under that one's boxes too.
std::vector<Element> PageVisibility::documentsAround(const Element& element) const {
  std::vector<Element> documents;
  for (auto document = memory_.documentOf(element); document && documents.size() < maximumNestedDocuments;) {
    documents.push_back(*document);
    const auto frame = memory_.listedBy(*document);
    document = frame ? memory_.documentOf(*frame) : std::nullopt;
  }
  return documents;
}

// Whether a document is a browser's page, whose box is the part of the page in view; a document
// viewer's may be the box of all its pages laid out, most of them far past the window.
bool PageVisibility::isWebPage(const Element& document) const {
  return memory_.hasRole(document, ATSPI_ROLE_DOCUMENT_WEB);
}

// The part of a text inside the box of its holder and inside the boxes of the browser pages around
// it: such a page draws nothing of its own outside its box, so an end of a text that the window's
// edge cuts is looked at inside it. A page is not cut by its own box: that is noted once the look
// at the page begins, and until then it is the box of an earlier read, which may lie anywhere.
std::optional<Rect> PageVisibility::partInView(const Element& text, const Rect& frame, Deadline limit) {
  auto part = holderPart(text, frame, limit);
  for (const auto& document : documentsAround(holderOf(text))) {
    if (document == text || !isWebPage(document)) continue;
    const auto page = pageFrames_.frameOf(document, document);
    if (part && page) part = intersection(*part, *page);
  }
  return part;
}

bool PageVisibility::isAncestor(const Element& above, const Element& below) const {
  return nearestUp(memory_, below, [&](const Element& node) { return node == above; }).has_value();
}

// A page's text that is read as it stands: a run, or a static node without children. A node that
// holds children is read by its runs and its children, each looked at on its own, and an end of it
// may lie on one of those children.
bool PageVisibility::isReadAsItStands(const Element& element) const {
  return isPageText(element) && !memory_.holdsChildren(element);
}

// Whether the box of a node looked at, other than the text's own element, those around it and
// running text, lies over the part of the text in view; a node inside its element may, as a sidebar
// inside the document whose own text runs under it.
bool PageVisibility::mayBeCovered(const Element& text, const Rect& part) const {
  const Element holder = holderOf(text);
  const auto counts = [&](const Element& node) { return node != text && !isAncestor(node, holder); };
  return std::ranges::any_of(documentsAround(holder), [&](const Element& document) {
    return pageFrames_.anyOver(document, part, smallestLegible, counts);
  });
}

// The element drawn at an end of a text when it is another than the text's: a point where nothing
// is drawn, the text's own element and one around it (a drawing around its text, a document around
// text of its own) leave the text in view. An end lies on one of the text's own characters, so an
// element inside its own, such as a sidebar inside the document whose text runs under it, covers it.
std::optional<Element> PageVisibility::drawnOver(const Element& text, const std::optional<Element>& answer) const {
  if (!answer || isAncestor(*answer, holderOf(text))) return std::nullopt;
  return answer;
}

struct PageVisibility::ClipCheck {
  std::size_t index;
  Element document;
  Rect box;    // The box of the nearest element around the text that the text's part in view passes.
  Point past;  // A point of the part just past that box.
  Point far;   // A point of the part at its far edge on the same side.
  std::size_t pastHit = bus::CallBatch::noCall;
  std::size_t farHit = bus::CallBatch::noCall;
};

namespace {

// Texts asked about in one look at the elements at most: past that, a text that passes a box is of
// unverified visibility, so that a look at a page laid out in floats costs a bounded wait.
constexpr std::size_t maximumClipChecks = 256;

// The points of `part` past `box` on the side where it passes the box most (see `ClipCheck`), level
// with the middle of the part's stretch beside the box; nothing where it passes no side by as much
// as a character.
std::optional<std::pair<Point, Point>> pointsPast(const Rect& part, const Rect& box, double least) {
  const Overhang past = overhangOf(part, box);
  const double most = past.most();
  if (most < least) return std::nullopt;
  const auto middle = [](double low, double high, double fallbackLow, double fallbackHigh) {
    return low < high ? (low + high) / 2 : (fallbackLow + fallbackHigh) / 2;
  };
  const double level = middle(std::max(part.y, box.y), std::min(part.maxY(), box.maxY()), part.y, part.maxY());
  const double across = middle(std::max(part.x, box.x), std::min(part.maxX(), box.maxX()), part.x, part.maxX());
  if (most == past.right) return std::pair{Point{box.maxX() + endInset, level}, Point{part.maxX() - endInset, level}};
  if (most == past.left) return std::pair{Point{box.x - endInset, level}, Point{part.x + endInset, level}};
  if (most == past.below) {
    return std::pair{Point{across, box.maxY() + endInset}, Point{across, part.maxY() - endInset}};
  }
  return std::pair{Point{across, box.y - endInset}, Point{across, part.y + endInset}};
}

// What Gecko draws at a point of a text, as its answer tells.
enum class DrawnAt { ownElement, elementAround, other };

}  // namespace

void PageVisibility::beginLooks(std::span<const Element> elements) {
  for (const auto& element : elements) clippedAt_.forget(element);
}

void PageVisibility::judgeTextsPastBoxes(std::span<const Element> elements, std::vector<ElementInfo>& infos,
                                         Deadline limit) {
  auto* bus = connections_.accessibilityBus();
  if (bus == nullptr) return;
  bus::CallBatch hits(*bus);
  std::vector<ClipCheck> checks;
  for (std::size_t index = 0; index < elements.size(); ++index) {
    const Element& element = elements[index];
    auto& info = infos[index];
    if (info.hidden || !info.frame || !isReadAsItStands(element)) continue;
    const auto part = partInView(element, *info.frame, limit);
    if (!part || !isLegible(part)) continue;
    // Gecko's hit tests follow what it draws; another browser's are guesses, and only its boxes tell.
    if (memory_.isGecko(element.busName, limit)) {
      askWhatIsDrawnPastItsBox(index, element, *part, hits, checks, info);
    } else if (passesItsHolder(element, *info.frame, limit)) {
      info.visibilityUnverified = true;
    }
  }
  if (checks.empty()) return;
  hits.wait(limit);
  keepClips(elements, checks, hits, infos);
}

// Gecko's text whose part in view passes the box of an element around its own is asked which
// element is drawn at the check's two points, in `hits`; past `maximumClipChecks` texts it is of
// unverified visibility instead.
void PageVisibility::askWhatIsDrawnPastItsBox(std::size_t index, const Element& element, const Rect& part,
                                              bus::CallBatch& hits, std::vector<ClipCheck>& checks,
                                              ElementInfo& info) const {
  auto check = clipCheckOf(index, element, part);
  if (!check) return;
  if (checks.size() == maximumClipChecks) {
    info.visibilityUnverified = true;
    return;
  }
  check->pastHit = callAccessibleAtPoint(hits, check->document, check->past);
  check->farHit = callAccessibleAtPoint(hits, check->document, check->far);
  checks.push_back(*check);
}

// The check of a text whose part in view passes the box of an element around its holder, below its
// document, looked at in this read: the nearest such element's. Nothing for a text inside them all.
std::optional<PageVisibility::ClipCheck> PageVisibility::clipCheckOf(std::size_t index, const Element& element,
                                                                     const Rect& part) const {
  const Element holder = holderOf(element);
  const auto document = memory_.documentOf(holder);
  if (!document || holder == *document) return std::nullopt;
  auto around = memory_.listedBy(holder);
  for (int step = 0; around && *around != *document && step < maximumAncestors; ++step) {
    const auto box = pageFrameOf(*around);
    const auto points = box && isLegible(box) ? pointsPast(part, *box, smallestLegible) : std::nullopt;
    if (box && points) {
      return ClipCheck{
          .index = index, .document = *document, .box = *box, .past = points->first, .far = points->second};
    }
    around = memory_.listedBy(*around);
  }
  return std::nullopt;
}

// Whether a browser's text that is not asked what is drawn past its boxes lies past its holder's
// box, at which it is cut, though what lies past may show (a line placed absolutely past the parent
// it is listed under) as well as not (a line that does not wrap in a box with `overflow: hidden`).
bool PageVisibility::passesItsHolder(const Element& text, const Rect& frame, Deadline limit) {
  const Element holder = holderOf(text);
  const auto document = memory_.documentOf(holder);
  if (!document || holder == *document || !isWebPage(*document)) return false;
  const auto holderBox = ownHolderFrameOf(text, limit);
  return holderBox && overhangOf(frame, *holderBox).most() >= smallestLegible;
}

// Whether, of the elements around `holder` up to `drawn`, one only lies away from `point`: the one
// whose box the check was made past, which is then the box that cuts the text there.
bool PageVisibility::passesOneBoxOnly(const Element& holder, const Element& drawn, Point point) const {
  int passed = 0;
  auto around = memory_.listedBy(holder);
  for (int step = 0; around && *around != drawn && step < maximumAncestors; ++step) {
    const auto box = pageFrameOf(*around);
    if (box && !box->contains(point)) ++passed;
    around = memory_.listedBy(*around);
  }
  return passed == 1;
}

// A text at whose two points its own element, or one inside it, is drawn is left whole. One at whose
// two points an element around it is drawn is cut at the box past which the first lies, when that
// is the only box around it that the point lies past; but the two points lie on one line of the
// text, which need not be a line that passes the box (a word too long for its line, in a span that
// wraps), so the cut is inferred, and the text counts as of unverified visibility, as a text that
// any other answer leaves uncut does.
void PageVisibility::keepClips(std::span<const Element> elements, const std::vector<ClipCheck>& checks,
                               const bus::CallBatch& hits, std::vector<ElementInfo>& infos) {
  clippedAt_.makeRoomForMany(checks.size());
  for (const auto& check : checks) {
    const Element& element = elements[check.index];
    const Element holder = holderOf(element);
    const auto drawnAt = [&](std::size_t hit) {
      const auto answer = ownElementOf(connections_, check.document, hits.reply(hit).readReference());
      if (answer && isAncestor(holder, *answer)) return std::pair{DrawnAt::ownElement, answer};
      if (answer && isAncestor(*answer, holder)) return std::pair{DrawnAt::elementAround, answer};
      return std::pair{DrawnAt::other, answer};
    };
    const auto [past, pastElement] = drawnAt(check.pastHit);
    const auto far = drawnAt(check.farHit).first;
    if (past == DrawnAt::ownElement && far == DrawnAt::ownElement) continue;
    if (past == DrawnAt::elementAround && far == DrawnAt::elementAround &&
        passesOneBoxOnly(holder, *pastElement, check.past)) {
      clippedAt_.remember(element, check.box);
    }
    infos[check.index].visibilityUnverified = true;
  }
}

struct PageVisibility::EndCheck {
  std::size_t index;
  Element document;
  Rect part;  // The part of the text inside its holder's box: an end outside it is not looked at.
  std::optional<Point> first;
  std::optional<Point> last;
  std::optional<std::string> runText;  // A run's text, cut from the text its runs were cut from.
  std::size_t text = bus::CallBatch::noCall;
  std::size_t firstPlace = bus::CallBatch::noCall;
  std::size_t lastPlace = bus::CallBatch::noCall;
  std::size_t firstHit = bus::CallBatch::noCall;
  std::size_t lastHit = bus::CallBatch::noCall;
};

namespace {

// The middle of the part of a character's place inside the part of its text in view, when they
// meet: a character that the window's edge cuts is looked at where it shows.
std::optional<Point> middleOf(const std::optional<std::array<std::int32_t, 4>>& place, const Rect& part) {
  const auto box = frameOf(place);
  const auto shown = box ? intersection(*box, part) : std::nullopt;
  if (!shown) return std::nullopt;
  return Point{shown->x + shown->width / 2, shown->y + shown->height / 2};
}

// Where an end of a run is looked at: the middle of its character's part in view, or, where that
// character lies outside the part (the window's edge or the holder's box cut the run), the corner of
// the part on that side, so that a box fixed at the window's edge, over the lines beside it, is
// seen. An end whose character's place was not answered is not looked at.
std::optional<Point> endInView(const std::optional<std::array<std::int32_t, 4>>& place, const Rect& part,
                               const Point& corner) {
  if (!frameOf(place)) return std::nullopt;
  if (const auto middle = middleOf(place, part)) return middle;
  return corner;
}

// The code points of a run's first and last characters that are not white space; nothing for a
// run of white space.
std::optional<std::pair<int, int>> printedEnds(const Element& run, const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const auto printed = trimmed(*text);
  if (printed.empty()) return std::nullopt;
  const auto before =
      static_cast<int>(codePointCount(std::string_view(*text).substr(0, printed.data() - text->data())));
  const auto count = static_cast<int>(codePointCount(printed));
  return std::pair{run.runStart + before, run.runStart + before + count - 1};
}

}  // namespace

// A run's box may hold white space that the browser placed far from its characters, so the ends of
// a run are the middles of its first and last characters that are not white space, found from its
// text and asked in two batches; the ends of a text of its own lie just inside its box.
void PageVisibility::hideCovered(std::span<const Element> elements, std::vector<ElementInfo>& infos, Deadline limit) {
  auto* bus = connections_.accessibilityBus();
  if (bus == nullptr) return;
  bus::CallBatch texts(*bus);
  auto checks = chooseEndChecks(elements, infos, texts, limit);
  if (checks.empty()) return;
  texts.wait(limit);
  bus::CallBatch places(*bus);
  askRunEnds(elements, checks, texts, places);
  places.wait(limit);
  bus::CallBatch hits(*bus);
  askDrawnAtEnds(checks, places, hits);
  hits.wait(limit);
  keepCovers(elements, checks, hits, infos);
}

// The texts whose ends are worth looking at: Gecko's page texts that show, with a part in their
// holder's box that could show a character, over which the box of another node lies. The text of a
// run whose node's text is not remembered is asked in `texts`. Another browser's such text is
// marked of unverified visibility instead.
std::vector<PageVisibility::EndCheck> PageVisibility::chooseEndChecks(std::span<const Element> elements,
                                                                      std::vector<ElementInfo>& infos,
                                                                      bus::CallBatch& texts, Deadline limit) {
  std::vector<EndCheck> checks;
  for (std::size_t index = 0; index < elements.size(); ++index) {
    const Element& element = elements[index];
    partlyCovered_.forget(element);
    const auto& info = infos[index];
    if (info.hidden || !info.frame || !isReadAsItStands(element)) continue;
    const auto part = partInView(element, *info.frame, limit);
    const auto document = memory_.documentOf(holderOf(element));
    if (!part || !isLegible(part) || !document || !mayBeCovered(element, *part)) continue;
    if (!memory_.isGecko(element.busName, limit)) {
      infos[index].visibilityUnverified = true;
      continue;
    }
    EndCheck check{.index = index,
                   .document = *document,
                   .part = *part,
                   .first = std::nullopt,
                   .last = std::nullopt,
                   .runText = std::nullopt};
    if (const auto* whole = element.isTextRun() ? memory_.rememberedRunText(holderOf(element)) : nullptr) {
      check.runText = codePointsOf(*whole, element.runStart, element.runEnd);
    } else if (element.isTextRun()) {
      check.text = callText(texts, holderOf(element), element.runStart, element.runEnd);
    } else {
      check.first = Point{part->x + endInset, part->y + endInset};
      check.last = Point{part->maxX() - endInset, part->maxY() - endInset};
    }
    checks.push_back(check);
  }
  return checks;
}

// The places of each run's first and last printed characters, from its text: each character's own
// box, since Gecko's box of a one-character range before a link takes in the link, whose answer
// at that box's middle would be taken for a cover of the run.
void PageVisibility::askRunEnds(std::span<const Element> elements, std::vector<EndCheck>& checks,
                                const bus::CallBatch& texts, bus::CallBatch& places) {
  for (auto& check : checks) {
    const Element& run = elements[check.index];
    if (!run.isTextRun()) continue;
    const auto ends =
        printedEnds(run, check.text == bus::CallBatch::noCall ? check.runText : texts.reply(check.text).readString());
    if (!ends) continue;
    check.firstPlace = callCharacterExtents(places, holderOf(run), ends->first);
    check.lastPlace = callCharacterExtents(places, holderOf(run), ends->second);
  }
}

// The elements that the document draws at each text's ends.
void PageVisibility::askDrawnAtEnds(std::vector<EndCheck>& checks, const bus::CallBatch& places, bus::CallBatch& hits) {
  for (auto& check : checks) {
    if (check.firstPlace != bus::CallBatch::noCall) {
      const Rect& part = check.part;
      check.first =
          endInView(places.reply(check.firstPlace).readFourInt32(), part, Point{part.x + endInset, part.y + endInset});
      check.last = endInView(places.reply(check.lastPlace).readFourInt32(), part,
                             Point{part.maxX() - endInset, part.maxY() - endInset});
    }
    if (check.first) check.firstHit = callAccessibleAtPoint(hits, check.document, *check.first);
    if (check.last) check.lastHit = callAccessibleAtPoint(hits, check.document, *check.last);
  }
}

// A text covered at both ends is hidden; one covered at one end is kept as partly covered, with the
// element drawn over it.
void PageVisibility::keepCovers(std::span<const Element> elements, const std::vector<EndCheck>& checks,
                                const bus::CallBatch& hits, std::vector<ElementInfo>& infos) {
  partlyCovered_.makeRoomForMany(checks.size());
  for (const auto& check : checks) {
    const Element& element = elements[check.index];
    const auto atFirst = ownElementOf(connections_, check.document, hits.reply(check.firstHit).readReference());
    const auto atLast = ownElementOf(connections_, check.document, hits.reply(check.lastHit).readReference());
    const auto firstCover = check.first ? drawnOver(element, atFirst) : std::nullopt;
    const auto lastCover = check.last ? drawnOver(element, atLast) : std::nullopt;
    if (firstCover && lastCover) {
      infos[check.index].hidden = true;
    } else if (const auto& cover = firstCover ? firstCover : lastCover) {
      partlyCovered_.remember(element, *cover);
    }
  }
}

namespace {

// The part of `visible` beside `cover`, where the cover lies across one whole side of it.
std::optional<Rect> besideCover(const Rect& visible, const Rect& cover) {
  if (!intersection(visible, cover)) return visible;
  const bool acrossHeight = cover.y <= visible.y && cover.maxY() >= visible.maxY();
  const bool acrossWidth = cover.x <= visible.x && cover.maxX() >= visible.maxX();
  std::optional<Rect> part;
  if (acrossHeight && cover.x <= visible.x && cover.maxX() < visible.maxX()) {
    part = Rect{cover.maxX(), visible.y, visible.maxX() - cover.maxX(), visible.height};
  } else if (acrossHeight && cover.maxX() >= visible.maxX() && cover.x > visible.x) {
    part = Rect{visible.x, visible.y, cover.x - visible.x, visible.height};
  } else if (acrossWidth && cover.y <= visible.y && cover.maxY() < visible.maxY()) {
    part = Rect{visible.x, cover.maxY(), visible.width, visible.maxY() - cover.maxY()};
  } else if (acrossWidth && cover.maxY() >= visible.maxY() && cover.y > visible.y) {
    part = Rect{visible.x, visible.y, visible.width, cover.y - visible.y};
  }
  return part;
}

}  // namespace

std::vector<std::optional<Rect>> PageVisibility::uncoveredParts(std::span<const Element> elements,
                                                                std::span<const std::optional<Rect>> visible,
                                                                Deadline limit) {
  std::vector<std::optional<Rect>> parts(visible.begin(), visible.end());
  std::vector<std::pair<std::size_t, std::size_t>> asked;
  bus::CallBatch batch(*connections_.accessibilityBus());
  for (std::size_t index = 0; index < elements.size(); ++index) {
    const auto* cover = partlyCovered_.find(elements[index]);
    if (cover == nullptr) continue;
    asked.emplace_back(index, callExtents(batch, *cover));
  }
  if (asked.empty()) return parts;
  batch.wait(limit);
  for (const auto& [index, call] : asked) {
    const auto cover = frameOf(batch.reply(call).readInt32Quad());
    const auto& part = parts[index];
    parts[index] = part && cover ? besideCover(*part, *cover) : std::nullopt;
  }
  return parts;
}

}  // namespace tessaryn::desktop::atspi
