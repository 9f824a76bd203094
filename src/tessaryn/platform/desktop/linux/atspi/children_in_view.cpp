// The children in view of nodes that claim more children than a read could use, found without
// listing them. Each search asks only about the part on screen and a few children around it,
// whatever the node claims; whatever does not fit its picture ends it without an answer.
//
// A document viewer's document is asked for its pages in view first (`PagesInView`).
//
// A table that manages its descendants, as a spreadsheet's table does, claims every cell of the
// sheet and makes a cell when a question names it: the cells at the corners of the table's visible
// part tell the rows and the columns in view, and the table gives the cell at each of their
// meetings. A document with many children, as a page of thousands of paragraphs, or a block of a
// page with many, as a paragraph of thousands of spans, has them laid out one below the other in
// their order, or line by line: a halving search over the children, each picked by its index and
// asked only where it lies, finds the first and the last child in view, where listing them would
// take a browser seconds. A document or a block with words of its own between its children is not
// searched: only the whole list of its children carries them. Words that static children repeat, as
// each of Chromium's does when it lays a page's nested blocks out flat under the document or a
// block's spans out under the block, are carried by the children found. A child of only white space
// shows nothing, and Chromium gives the white space before a nested block the box of that whole
// block: such a child lies where the child after it does.

#include "tessaryn/platform/desktop/linux/atspi/children_in_view.hpp"

#include <cstdint>
#include <map>
#include <numeric>
#include <string>

#include "tessaryn/foundation/text/white_space.hpp"

#include "tessaryn/platform/desktop/linux/atspi/calls.hpp"
#include "tessaryn/platform/desktop/linux/atspi/children_in_view_limit.hpp"
#include "tessaryn/platform/desktop/linux/atspi/halving_search.hpp"
#include "tessaryn/platform/desktop/linux/atspi/own_references.hpp"

namespace tessaryn::desktop::atspi {

namespace {

// The code points of a document's text read to find which child carries its first words, and of a
// child's text to tell whether it is only white space.
constexpr int ownTextPrefix = 256;
constexpr int blankTestPrefix = 16;
// A child of only white space lies where the first of the next few children that is not does.
constexpr std::int64_t blankChildrenPassed = 8;

// A point this far inside each corner of an area still lies in it.
constexpr double cornerInset = 1;

struct GridPlace {
  std::int64_t row = 0;
  std::int64_t column = 0;
};

// --- The cells of a table that manages its descendants ---

class CellSearch {
 public:
  CellSearch(Connections& connections, bus::Connection& bus, Element table, Rect area, Deadline limit)
      : connections_(connections), bus_(bus), table_(std::move(table)), area_(area), limit_(limit) {}

  std::optional<std::vector<Element>> cellsInView() {
    const auto visiblePart = readShape();
    if (!visiblePart) return std::nullopt;
    const auto corners = cornerCells(*visiblePart);
    if (!corners) return std::nullopt;
    const auto first = placeOf(corners->first);
    const auto last = placeOf(corners->second);
    if (!first || !last || last->row < first->row || last->column < first->column) return std::nullopt;
    const std::int64_t cells = (last->row - first->row + 1) * (last->column - first->column + 1);
    if (cells > maximumChildrenInView) return std::nullopt;
    return cellsBetween(*first, *last);
  }

 private:
  // The part of the area that the table covers, once its shape is known.
  std::optional<Rect> readShape() {
    bus::CallBatch batch(bus_);
    const auto rows = callProperty(batch, table_, tableInterface, "NRows");
    const auto columns = callProperty(batch, table_, tableInterface, "NColumns");
    const auto extents = callExtents(batch, table_);
    batch.wait(limit_);
    rows_ = batch.reply(rows).readVariantInt32().value_or(0);
    columns_ = batch.reply(columns).readVariantInt32().value_or(0);
    const auto frame = frameOf(batch.reply(extents).readInt32Quad());
    if (rows_ <= 0 || columns_ <= 0 || !frame) return std::nullopt;
    return intersection(*frame, area_);
  }

  // The table's cells at the top left and the bottom right of its visible part.
  std::optional<std::pair<Element, Element>> cornerCells(const Rect& part) {
    bus::CallBatch hits(bus_);
    const auto topLeft = callAccessibleAtPoint(hits, table_, {part.x + cornerInset, part.y + cornerInset});
    const auto bottomRight =
        callAccessibleAtPoint(hits, table_, {part.maxX() - cornerInset, part.maxY() - cornerInset});
    hits.wait(limit_);
    auto first = ownElementOf(connections_, table_, hits.reply(topLeft).readReference());
    auto last = ownElementOf(connections_, table_, hits.reply(bottomRight).readReference());
    if (!first || !last || *first == table_ || *last == table_) return std::nullopt;
    return std::pair{std::move(*first), std::move(*last)};
  }

  // The row and the column of one of the table's own cells.
  std::optional<GridPlace> placeOf(const Element& cell) {
    const auto number = askIndexAmongChildren(connections_, cell, table_, limit_);
    if (!number || *number < 0) return std::nullopt;

    bus::CallBatch place(bus_);
    const auto row = callTableRowAtIndex(place, table_, *number);
    const auto column = callTableColumnAtIndex(place, table_, *number);
    place.wait(limit_);
    const auto rowAnswer = place.reply(row).readInt32();
    const auto columnAnswer = place.reply(column).readInt32();
    if (!rowAnswer || !columnAnswer || *rowAnswer < 0 || *rowAnswer >= rows_ || *columnAnswer < 0 ||
        *columnAnswer >= columns_) {
      return std::nullopt;
    }
    return GridPlace{*rowAnswer, *columnAnswer};
  }

  // The cells from `first` to `last`, row by row.
  std::optional<std::vector<Element>> cellsBetween(const GridPlace& first, const GridPlace& last) {
    bus::CallBatch batch(bus_);
    std::vector<std::size_t> calls;
    for (std::int64_t row = first.row; row <= last.row; ++row) {
      for (std::int64_t column = first.column; column <= last.column; ++column) {
        calls.push_back(callTableCellAt(batch, table_, static_cast<int>(row), static_cast<int>(column)));
      }
    }
    batch.wait(limit_);
    return ownElementsAnswered(connections_, table_, batch, calls);
  }

  Connections& connections_;
  bus::Connection& bus_;
  Element table_;
  Rect area_;
  Deadline limit_;
  std::int64_t rows_ = 0;
  std::int64_t columns_ = 0;
};

// --- The children of a node that lie one below the other ---

class StackSearch {
 public:
  StackSearch(Connections& connections, bus::Connection& bus, Element node, Rect area, Deadline limit)
      : connections_(connections), bus_(bus), node_(std::move(node)), area_(area), limit_(limit) {}

  std::optional<std::vector<Element>> childrenInView() {
    const auto count = childCount();
    if (!count || *count < minimumSearchedChildren || passesOverTextBetweenChildren(*count)) return std::nullopt;
    const auto first = firstInView(*count);
    const auto last = lastInView(*count);
    if (!first || !last || *last < *first || !placesRunDownward(places_)) return std::nullopt;
    if (*last - *first + 1 > maximumChildrenInView) return std::nullopt;
    return childrenBetween(*first, *last);
  }

 private:
  std::optional<std::int64_t> childCount() {
    const auto count = askIntProperty(bus_, node_, accessibleInterface, "ChildCount", limit_);
    count_ = count.value_or(0);
    return count;
  }

  // Whether the node's text holds more than the character that stands for each child, words
  // between the children that no static child repeats: only the whole list of its children, with
  // its text runs, carries them.
  bool passesOverTextBetweenChildren(std::int64_t count) {
    const auto characters = askIntProperty(bus_, node_, textInterface, "CharacterCount", limit_);
    if (!characters || *characters <= count) return false;
    return !staticChildrenCarryOwnText(static_cast<int>(count));
  }

  // Whether the child that holds the first words of the node's text is a static text, as the
  // reader of a whole list of children also judges (`PassedOverText`).
  bool staticChildrenCarryOwnText(int count) {
    bus::CallBatch look(bus_);
    const auto textCall = callText(look, node_, 0, ownTextPrefix);
    look.wait(limit_);
    const auto prefix = look.reply(textCall).readString();
    const auto carrier = prefix ? carrierOfOwnText(*prefix, count) : std::nullopt;
    if (!carrier || *carrier < 0) return false;
    const auto child = childAt(*carrier);
    if (!child) return false;
    bus::CallBatch roleLook(bus_);
    const auto roleCall = callRole(roleLook, *child);
    roleLook.wait(limit_);
    const auto role = roleLook.reply(roleCall).readUint32();
    return role && isTextRole(*role);
  }

  std::optional<Element> childAt(std::int64_t index) {
    bus::CallBatch pick(bus_);
    const auto call = callChildAtIndex(pick, node_, static_cast<int>(index));
    pick.wait(limit_);
    return ownElementOf(connections_, node_, pick.reply(call).readReference());
  }

  // Where the child at `index` shows; nothing when it cannot be told.
  std::optional<Rect> placeOf(std::int64_t index) {
    if (const auto known = places_.find(index); known != places_.end()) return known->second;
    auto place = shownPlaceOf(index);
    if (place) places_.emplace(index, *place);
    return place;
  }

  // The box of the child at `index`, or of the first child after it that is not only white space.
  std::optional<Rect> shownPlaceOf(std::int64_t index) {
    std::optional<Rect> blankPlace;
    for (std::int64_t next = index; next < count_ && next <= index + blankChildrenPassed; ++next) {
      const auto child = childAt(next);
      if (!child) return std::nullopt;
      bus::CallBatch look(bus_);
      const auto extents = callExtents(look, *child);
      const auto text = callText(look, *child, 0, blankTestPrefix);
      look.wait(limit_);
      const auto frame = frameOf(look.reply(extents).readInt32Quad());
      const auto shown = look.reply(text).readString();
      if (!shown || !isBlank(*shown)) return frame;
      if (!blankPlace) blankPlace = frame;
    }
    return blankPlace;
  }

  // Whether the child at `index` ends below the area's top.
  std::optional<bool> endsBelowTop(std::int64_t index) {
    const auto place = placeOf(index);
    if (!place) return std::nullopt;
    return place->maxY() > area_.y;
  }

  // Whether the child at `index` begins above the area's bottom.
  std::optional<bool> beginsAboveBottom(std::int64_t index) {
    const auto place = placeOf(index);
    if (!place) return std::nullopt;
    return place->y < area_.maxY();
  }

  // The first child whose bottom lies below the area's top, searched for among all the children;
  // nothing when none does or a place cannot be told.
  std::optional<std::int64_t> firstInView(std::int64_t count) {
    const auto first = firstWhere(0, count, [this](std::int64_t index) { return endsBelowTop(index); });
    if (!first || *first == count) return std::nullopt;
    return first;
  }

  // The last child whose top lies above the area's bottom.
  std::optional<std::int64_t> lastInView(std::int64_t count) {
    const auto last = lastWhere(-1, count - 1, [this](std::int64_t index) { return beginsAboveBottom(index); });
    if (!last || *last < 0) return std::nullopt;
    return last;
  }

  std::optional<std::vector<Element>> childrenBetween(std::int64_t first, std::int64_t last) {
    std::vector<std::int64_t> indexes(static_cast<std::size_t>(last - first + 1));
    std::iota(indexes.begin(), indexes.end(), first);
    return askChildrenAt(connections_, node_, indexes, limit_);
  }

  Connections& connections_;
  bus::Connection& bus_;
  Element node_;
  Rect area_;
  Deadline limit_;
  std::int64_t count_ = 0;
  // The place of each child asked about, by index.
  std::map<std::int64_t, Rect> places_;
};

}  // namespace

std::optional<std::vector<Element>> ChildrenInView::of(const Element& element, const Rect& visibleArea) {
  const auto role = memory_.rememberedRole(element);
  if (element.isTextRun() || !role || visibleArea.isEmpty()) return std::nullopt;
  auto* bus = connections_.accessibilityBus();
  if (bus == nullptr) return std::nullopt;
  if (isDocumentRole(*role)) {
    if (auto pages = pages_.of(element)) {
      memory_.rememberPageChildren(element, *pages);
      return pages;
    }
    return stackedChildrenInView(*bus, element, visibleArea);
  }
  if (isTallPageBlock(element, *role, visibleArea)) {
    if (auto children = stackedChildrenInView(*bus, element, visibleArea)) return children;
  }
  if (auto rows = tableRows_.childrenInView(element, visibleArea)) return rows;
  if (!memory_.managesDescendants(element)) return std::nullopt;
  return CellSearch(connections_, *bus, element, visibleArea, connections_.deadline()).cellsInView();
}

// Gecko lists thousands of children of a block quickly, and its blocks carry the words between
// their children themselves, which only the whole list of children carries: only the blocks of
// other browsers, which repeat their words in static children, are searched. A text holds no
// blocks, and a block not looked at in this read of its page is not known to be tall.
bool ChildrenInView::isTallPageBlock(const Element& element, std::uint32_t role, const Rect& visibleArea) {
  if (isTextRole(role) || !memory_.isPageNode(element, role)) return false;
  const auto frame = visibility_.pageFrameOf(element);
  if (!frame || frame->height <= tallBlockAreas * visibleArea.height) return false;
  return !memory_.isGecko(element.busName, connections_.deadline());
}

std::optional<std::vector<Element>> ChildrenInView::stackedChildrenInView(bus::Connection& bus, const Element& element,
                                                                          const Rect& visibleArea) {
  auto children = StackSearch(connections_, bus, element, visibleArea, connections_.deadline()).childrenInView();
  if (children) memory_.rememberPageChildren(element, *children);
  return children;
}

// A table's own text is read with its whole list only; the cells found carry what it shows.
std::optional<std::vector<Element>> ChildrenInView::toRead(const Element& element, const Rect& visibleArea) {
  auto children = of(element, visibleArea);
  if (children) passedOver_.forget(element);
  return children;
}

}  // namespace tessaryn::desktop::atspi
