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

#include <cstdint>
#include <utility>

#include "tessaryn/platform/desktop/linux/atspi_calls.hpp"
#include "tessaryn/platform/desktop/linux/atspi_desktop.hpp"

namespace tessaryn::desktop {

using namespace atspi;

namespace {

// Below this many children, looking at every child costs less than the search's round trips.
constexpr std::int64_t minimumSearchedChildren = 512;

bool listsRowsOfCells(std::uint32_t role) { return role == ATSPI_ROLE_TABLE || role == ATSPI_ROLE_TREE_TABLE; }

// A table whose children are its headers followed by its cells, row by row: the child at
// `firstCell` is the cell of the first row and column.
struct TableShape {
  int firstCell = 0;
  int rows = 0;
  int columns = 0;

  int childIndex(int row, int column) const { return firstCell + row * columns + column; }
};

// The table's shape, when its children are laid out as `TableShape` says.
std::optional<TableShape> shapeOf(const bus::CallBatch& batch, std::size_t childCount, std::size_t rows,
                                  std::size_t columns, std::size_t firstCell) {
  const auto count = batch.reply(childCount).readVariantInt32();
  const auto shape = TableShape{.firstCell = batch.reply(firstCell).readInt32().value_or(-1),
                                .rows = batch.reply(rows).readVariantInt32().value_or(0),
                                .columns = batch.reply(columns).readVariantInt32().value_or(0)};
  if (!count || *count < minimumSearchedChildren) return std::nullopt;
  if (shape.firstCell < 0 || shape.rows <= 0 || shape.columns <= 0) return std::nullopt;
  const std::int64_t cells = static_cast<std::int64_t>(shape.rows) * shape.columns;
  if (shape.firstCell + cells != *count) return std::nullopt;
  return shape;
}

Point middleOf(const Rect& area) { return Point{area.x + area.width / 2, area.y + area.height / 2}; }

// The search over one table's rows, under one deadline. Any question left unanswered ends it
// without an answer, and the table's children are then all looked at.
class RowSearch {
 public:
  RowSearch(bus::BusConnection& bus, Element table, Rect area, Deadline limit)
      : bus_(bus), table_(std::move(table)), area_(area), limit_(limit) {}

  std::optional<std::vector<Element>> childrenInView() {
    if (!readShapeAndMiddle()) return std::nullopt;
    const auto middleShows = rowInView(middleRow_);
    if (!middleShows || !*middleShows) return std::nullopt;
    const auto first = firstRowInView();
    const auto last = lastRowInView();
    if (!first || !last) return std::nullopt;
    return childrenOf(*first, *last);
  }

 private:
  // The table's shape and the cell at the middle of the area, which must be one of its children.
  bool readShapeAndMiddle() {
    bus::CallBatch batch(bus_);
    const auto count = callProperty(batch, table_, accessibleInterface, "ChildCount");
    const auto rows = callProperty(batch, table_, tableInterface, "NRows");
    const auto columns = callProperty(batch, table_, tableInterface, "NColumns");
    const auto firstCell = callTableIndexAt(batch, table_, 0, 0);
    const auto middle = callAccessibleAtPoint(batch, table_, middleOf(area_));
    batch.wait(limit_);
    const auto shape = shapeOf(batch, count, rows, columns, firstCell);
    const auto cell = elementOf(batch.reply(middle).readReference());
    if (!shape || !cell) return false;
    shape_ = *shape;

    bus::CallBatch place(bus_);
    const auto parent = callProperty(place, *cell, accessibleInterface, "Parent");
    const auto index = callIndexInParent(place, *cell);
    place.wait(limit_);
    if (elementOf(place.reply(parent).readVariantReference()) != table_) return false;
    const int cellNumber = place.reply(index).readInt32().value_or(-1) - shape_.firstCell;
    if (cellNumber < 0 || cellNumber >= shape_.rows * shape_.columns) return false;
    middleRow_ = cellNumber / shape_.columns;
    column_ = cellNumber % shape_.columns;
    return true;
  }

  // Whether the row's cell in the middle cell's column meets the area; nothing when it cannot be
  // told. A row scrolled away has no place, or one outside the area.
  std::optional<bool> rowInView(int row) {
    bus::CallBatch child(bus_);
    const auto call = callChildAtIndex(child, table_, shape_.childIndex(row, column_));
    child.wait(limit_);
    const auto cell = elementOf(child.reply(call).readReference());
    if (!cell) return std::nullopt;
    bus::CallBatch place(bus_);
    const auto extents = callExtents(place, *cell);
    place.wait(limit_);
    const auto answer = place.reply(extents).readInt32Quad();
    if (!answer) return std::nullopt;
    const auto frame = frameOf(answer);
    return frame && intersection(*frame, area_).has_value();
  }

  // The first row in view: the rows in view are consecutive and the middle one is among them, so
  // a halving search over the rows above it finds where they begin.
  std::optional<int> firstRowInView() {
    int low = 0;
    int high = middleRow_;
    while (low < high) {
      const int row = low + (high - low) / 2;
      const auto shows = rowInView(row);
      if (!shows) return std::nullopt;
      if (*shows) {
        high = row;
      } else {
        low = row + 1;
      }
    }
    return low;
  }

  std::optional<int> lastRowInView() {
    int low = middleRow_;
    int high = shape_.rows - 1;
    while (low < high) {
      const int row = high - (high - low) / 2;
      const auto shows = rowInView(row);
      if (!shows) return std::nullopt;
      if (*shows) {
        low = row;
      } else {
        high = row - 1;
      }
    }
    return low;
  }

  // The headers and the cells of the rows from `first` to `last`, in the tree's order.
  std::optional<std::vector<Element>> childrenOf(int first, int last) {
    bus::CallBatch batch(bus_);
    std::vector<std::size_t> calls;
    for (int index = 0; index < shape_.firstCell; ++index) calls.push_back(callChildAtIndex(batch, table_, index));
    for (int index = shape_.childIndex(first, 0); index < shape_.childIndex(last + 1, 0); ++index) {
      calls.push_back(callChildAtIndex(batch, table_, index));
    }
    batch.wait(limit_);
    std::vector<Element> children;
    children.reserve(calls.size());
    for (const auto call : calls) {
      auto child = elementOf(batch.reply(call).readReference());
      if (!child) return std::nullopt;
      children.push_back(std::move(*child));
    }
    return children;
  }

  bus::BusConnection& bus_;
  Element table_;
  Rect area_;
  Deadline limit_;
  TableShape shape_;
  int middleRow_ = 0;
  int column_ = 0;
};

}  // namespace

std::optional<std::vector<Element>> AtspiDesktop::visibleChildren(const Element& element, const Rect& visibleArea) {
  const auto role = rememberedRole(element);
  if (element.isTextRun() || !role || !listsRowsOfCells(*role) || visibleArea.isEmpty()) return std::nullopt;
  auto* bus = accessibilityBus();
  if (bus == nullptr) return std::nullopt;
  return RowSearch(*bus, element, visibleArea, deadline()).childrenInView();
}

}  // namespace tessaryn::desktop
