#include "tessaryn/platform/desktop/linux/page_frames.hpp"

#include <cmath>

namespace tessaryn::desktop::atspi {

PageFrames::Cells PageFrames::cellsOf(const Rect& frame) {
  const auto cell = [](double coordinate) { return static_cast<std::int64_t>(std::floor(coordinate / cellSize)); };
  return Cells{cell(frame.x), cell(frame.y), cell(frame.maxX()), cell(frame.maxY())};
}

std::int64_t PageFrames::keyOf(std::int64_t column, std::int64_t row) {
  constexpr std::int64_t rowsApart = std::int64_t{1} << 32;
  return column * rowsApart + row;
}

void PageFrames::clear() {
  frames_.clear();
  grid_.clear();
  gridEntries_ = 0;
  wide_.clear();
}

void PageFrames::note(const Element& element, const Rect& frame) {
  const auto known = frames_.find(element);
  if (known != frames_.end() && known->second == frame) return;
  if (frames_.size() >= maximumFrames || gridEntries_ >= maximumFrames * 4) clear();
  frames_.insert_or_assign(element, frame);
  const Cells cells = cellsOf(frame);
  if (cells.count() > mostCellsIndexed) {
    wide_.insert(element);
    return;
  }
  for (std::int64_t column = cells.left; column <= cells.right; ++column) {
    for (std::int64_t row = cells.top; row <= cells.bottom; ++row) grid_[keyOf(column, row)].push_back(element);
  }
  gridEntries_ += static_cast<std::size_t>(cells.count());
}

std::optional<Rect> PageFrames::frameOf(const Element& element) const {
  const auto found = frames_.find(element);
  if (found == frames_.end()) return std::nullopt;
  return found->second;
}

// Whether the node lies over the area where it lay when last noted: a node noted in a cell and
// since moved is met there no more.
bool PageFrames::meets(const Element& element, const Rect& area, double least) const {
  const auto frame = frameOf(element);
  if (!frame) return false;
  const auto common = intersection(*frame, area);
  return common && common->width >= least && common->height >= least;
}

bool PageFrames::anyOver(const Rect& area, double least, const std::function<bool(const Element&)>& counts) const {
  for (const auto& element : wide_) {
    if (meets(element, area, least) && counts(element)) return true;
  }
  const Cells cells = cellsOf(area);
  if (cells.count() > mostCellsIndexed) {
    for (const auto& [element, frame] : frames_) {
      if (meets(element, area, least) && counts(element)) return true;
    }
    return false;
  }
  for (std::int64_t column = cells.left; column <= cells.right; ++column) {
    for (std::int64_t row = cells.top; row <= cells.bottom; ++row) {
      const auto cell = grid_.find(keyOf(column, row));
      if (cell == grid_.end()) continue;
      for (const auto& element : cell->second) {
        if (meets(element, area, least) && counts(element)) return true;
      }
    }
  }
  return false;
}

}  // namespace tessaryn::desktop::atspi
