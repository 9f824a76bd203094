// The rows of a long table that lie in view, found without looking at every row.
//
// GTK's tree view marks every row of its list as showing, those scrolled away included, so the
// only way to tell the rows in view from the others is to ask each one where it lies: a list of
// 20,000 rows costs 40,000 questions. A table, though, lays its rows out one below the other in
// their order, so the rows in view are consecutive. The table says which cell lies at the middle of
// its visible part; from that row, a halving search over the rows above and below, asking only
// where a row's cell lies, finds the first and the last row in view, and the rows just outside
// them are asked and found out of view. The children given are then the table's headers and the
// cells of those rows, each still inspected as any child is.
//
// Whatever does not fit that picture ends the search without an answer, and every child is then
// looked at: a shape that does not add up, a middle cell that is not the table's own, a place not
// given or given as a placeholder, rows whose places do not run down the table in their order, or
// more children in view than a screen could show.

#include "tessaryn/platform/desktop/linux/atspi/table_rows.hpp"

#include <cstdint>
#include <map>
#include <utility>

#include "tessaryn/platform/desktop/linux/atspi/calls.hpp"
#include "tessaryn/platform/desktop/linux/atspi/children_in_view_limit.hpp"
#include "tessaryn/platform/desktop/linux/atspi/halving_search.hpp"
#include "tessaryn/platform/desktop/linux/atspi/own_references.hpp"

namespace tessaryn::desktop::atspi {

namespace {

bool listsRowsOfCells(std::uint32_t role) { return role == ATSPI_ROLE_TABLE || role == ATSPI_ROLE_TREE_TABLE; }

// A table whose children are at most one row of headers followed by its cells, row by row: the
// child at `firstCell` is the cell of the first row and column.
struct TableShape {
  std::int64_t firstCell = 0;
  std::int64_t rows = 0;
  std::int64_t columns = 0;

  std::int64_t cells() const { return rows * columns; }
  std::int64_t childIndex(std::int64_t row, std::int64_t column) const { return firstCell + row * columns + column; }
};

// The table's shape, when its children are laid out as `TableShape` says.
std::optional<TableShape> shapeOf(std::int64_t childCount, const bus::Message& rows, const bus::Message& columns,
                                  const bus::Message& firstCell) {
  const auto shape = TableShape{.firstCell = firstCell.readInt32().value_or(-1),
                                .rows = rows.readVariantInt32().value_or(0),
                                .columns = columns.readVariantInt32().value_or(0)};
  if (shape.rows <= 0 || shape.columns <= 0) return std::nullopt;
  if (shape.firstCell < 0 || shape.firstCell > shape.columns) return std::nullopt;
  if (shape.firstCell + shape.cells() != childCount) return std::nullopt;
  return shape;
}

Point middleOf(const Rect& area) { return Point{area.x + area.width / 2, area.y + area.height / 2}; }

// The search over one table's rows, under one deadline. Any question left unanswered ends it
// without an answer.
class RowSearch {
 public:
  RowSearch(Connections& connections, bus::Connection& bus, Element table, Rect area, Deadline limit)
      : connections_(connections), bus_(bus), table_(std::move(table)), area_(area), limit_(limit) {}

  std::optional<std::vector<Element>> childrenInView() {
    const auto count = childCount();
    if (!count || *count < minimumSearchedChildren) return std::nullopt;
    const auto visiblePart = readShape(*count);
    if (!visiblePart || !findMiddleCell(*visiblePart)) return std::nullopt;
    const auto middleShows = rowInView(middleRow_);
    if (!middleShows || !*middleShows) return std::nullopt;
    const auto first = firstRowInView();
    const auto last = lastRowInView();
    if (!first || !last || !placesRunDownward(places_)) return std::nullopt;
    if (shape_.firstCell + (*last - *first + 1) * shape_.columns > maximumChildrenInView) return std::nullopt;
    return childrenOf(*first, *last);
  }

 private:
  std::optional<std::int64_t> childCount() {
    return askIntProperty(bus_, table_, accessibleInterface, "ChildCount", limit_);
  }

  // The table's shape, and the part of the area that the table covers.
  std::optional<Rect> readShape(std::int64_t childCount) {
    bus::CallBatch batch(bus_);
    const auto rows = callProperty(batch, table_, tableInterface, "NRows");
    const auto columns = callProperty(batch, table_, tableInterface, "NColumns");
    const auto firstCell = callTableIndexAt(batch, table_, 0, 0);
    const auto extents = callExtents(batch, table_);
    batch.wait(limit_);
    const auto shape = shapeOf(childCount, batch.reply(rows), batch.reply(columns), batch.reply(firstCell));
    const auto frame = frameOf(batch.reply(extents).readInt32Quad());
    if (!shape || !frame) return std::nullopt;
    shape_ = *shape;
    return intersection(*frame, area_);
  }

  // The row and column of the cell at the middle of the table's visible part, which must be one
  // of the table's own cells.
  bool findMiddleCell(const Rect& visiblePart) {
    bus::CallBatch hit(bus_);
    const auto middle = callAccessibleAtPoint(hit, table_, middleOf(visiblePart));
    hit.wait(limit_);
    const auto cell = ownElementOf(connections_, table_, hit.reply(middle).readReference());
    if (!cell) return false;

    const auto answered = askIndexAmongChildren(connections_, *cell, table_, limit_);
    if (!answered) return false;
    const std::int64_t cellNumber = *answered - shape_.firstCell;
    if (cellNumber < 0 || cellNumber >= shape_.cells()) return false;
    middleRow_ = cellNumber / shape_.columns;
    column_ = cellNumber % shape_.columns;
    return true;
  }

  // Whether the row's cell in the middle cell's column meets the area; nothing when it cannot be
  // told. A row scrolled away has no place, or one outside the area.
  std::optional<bool> rowInView(std::int64_t row) {
    const auto answer =
        askChildExtents(connections_, table_, static_cast<int>(shape_.childIndex(row, column_)), limit_);
    if (!answer || isPlaceholderExtents(answer)) return std::nullopt;
    const auto frame = frameOf(answer);
    if (frame) places_[row] = *frame;
    return frame && intersection(*frame, area_).has_value();
  }

  // The first row in view: the rows in view are consecutive and the middle one is among them, so
  // a halving search over the rows above it finds where they begin. Unlike a search over a stack of
  // children, it always finds one: the middle row.
  std::optional<std::int64_t> firstRowInView() {
    return firstWhere(0, middleRow_, [this](std::int64_t row) { return rowInView(row); });
  }

  // The last row in view, found by a halving search over the rows below the middle one.
  std::optional<std::int64_t> lastRowInView() {
    return lastWhere(middleRow_, shape_.rows - 1, [this](std::int64_t row) { return rowInView(row); });
  }

  // The headers and the cells of the rows from `first` to `last`, in the tree's order.
  std::optional<std::vector<Element>> childrenOf(std::int64_t first, std::int64_t last) {
    std::vector<std::int64_t> indexes;
    indexes.reserve(static_cast<std::size_t>(shape_.firstCell + (last - first + 1) * shape_.columns));
    for (std::int64_t index = 0; index < shape_.firstCell; ++index) indexes.push_back(index);
    for (std::int64_t index = shape_.childIndex(first, 0); index < shape_.childIndex(last + 1, 0); ++index) {
      indexes.push_back(index);
    }
    return askChildrenAt(connections_, table_, indexes, limit_);
  }

  Connections& connections_;
  bus::Connection& bus_;
  Element table_;
  Rect area_;
  Deadline limit_;
  TableShape shape_;
  std::int64_t middleRow_ = 0;
  std::int64_t column_ = 0;
  // The place of each row's cell asked about that has a place, by row; they must run down the
  // table, as rows laid out in their order do.
  std::map<std::int64_t, Rect> places_;
};

}  // namespace

// A page's tables lay out their rows as the page says, and their places may first be placeholders
// that the page's own nodes are asked again for; only a toolkit's own tables are searched. A search
// waits one call's time limit at most, one table at a time, where the children of many tables are
// asked for together: an application that let a search run out of time has its tables looked at
// child by child for a while.
std::optional<std::vector<Element>> TableRows::childrenInView(const Element& element, const Rect& visibleArea) {
  const auto role = memory_.rememberedRole(element);
  if (element.isTextRun() || !role || !listsRowsOfCells(*role) || visibleArea.isEmpty()) return std::nullopt;
  if (memory_.isPageNode(element, role) || searchesPaused(element.busName)) return std::nullopt;
  auto* bus = connections_.accessibilityBus();
  if (bus == nullptr) return std::nullopt;
  const Deadline limit = connections_.deadline();
  auto children = RowSearch(connections_, *bus, element, visibleArea, limit).childrenInView();
  if (!children && limit.hasPassed()) {
    searchesPausedUntil_.remember(element.busName, Deadline::after(searchPauseSeconds));
  }
  return children;
}

bool TableRows::searchesPaused(const std::string& busName) {
  const auto* pausedUntil = searchesPausedUntil_.find(busName);
  if (pausedUntil == nullptr) return false;
  if (!pausedUntil->hasPassed()) return true;
  searchesPausedUntil_.forget(busName);
  return false;
}

}  // namespace tessaryn::desktop::atspi
