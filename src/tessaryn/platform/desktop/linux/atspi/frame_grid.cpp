#include "tessaryn/platform/desktop/linux/atspi/frame_grid.hpp"

#include <cmath>

namespace tessaryn::desktop::atspi {

FrameGrid::Cells FrameGrid::cellsOf(const Rect& frame) {
  const auto cell = [](double coordinate) { return static_cast<std::int64_t>(std::floor(coordinate / cellSize)); };
  return Cells{cell(frame.x), cell(frame.y), cell(frame.maxX()), cell(frame.maxY())};
}

std::int64_t FrameGrid::keyOf(std::int64_t column, std::int64_t row) {
  constexpr std::int64_t rowsApart = std::int64_t{1} << 32;
  return column * rowsApart + row;
}

void FrameGrid::clear() {
  frames_.clear();
  grid_.clear();
  gridEntries_ = 0;
  wide_.clear();
}

void FrameGrid::note(const Element& element, const Rect& frame, bool mayCover) {
  const auto known = frames_.find(element);
  if (known != frames_.end() && known->second.frame == frame && known->second.mayCover == mayCover) return;
  if (frames_.size() >= maximumFrames || gridEntries_ >= maximumFrames * 4) clear();
  auto& entry = *frames_.try_emplace(element).first;
  entry.second.frame = frame;
  entry.second.mayCover = mayCover;
  if (!mayCover) return;
  const Cells cells = cellsOf(frame);
  if (cells.count() > mostCellsIndexed) {
    if (!entry.second.wide) wide_.push_back(&entry);
    entry.second.wide = true;
    return;
  }
  for (std::int64_t column = cells.left; column <= cells.right; ++column) {
    for (std::int64_t row = cells.top; row <= cells.bottom; ++row) grid_[keyOf(column, row)].push_back(&entry);
  }
  gridEntries_ += static_cast<std::size_t>(cells.count());
}

std::optional<Rect> FrameGrid::frameOf(const Element& element) const {
  const auto found = frames_.find(element);
  if (found == frames_.end()) return std::nullopt;
  return found->second.frame;
}

// Whether the node lies over the area where it lay when last noted: a node noted in a cell and
// since moved is met there no more, nor one that was last noted as one that covers nothing.
bool FrameGrid::meets(const Entry& entry, const Rect& area, double least) {
  if (!entry.second.mayCover) return false;
  const auto common = intersection(entry.second.frame, area);
  return common && common->width >= least && common->height >= least;
}

bool FrameGrid::anyOver(const Rect& area, double least, const std::function<bool(const Element&)>& counts) const {
  for (const Entry* entry : wide_) {
    if (meets(*entry, area, least) && counts(entry->first)) return true;
  }
  const Cells cells = cellsOf(area);
  if (cells.count() > mostCellsIndexed) {
    for (const Entry& entry : frames_) {
      if (meets(entry, area, least) && counts(entry.first)) return true;
    }
    return false;
  }
  for (std::int64_t column = cells.left; column <= cells.right; ++column) {
    for (std::int64_t row = cells.top; row <= cells.bottom; ++row) {
      const auto cell = grid_.find(keyOf(column, row));
      if (cell == grid_.end()) continue;
      for (const Entry* entry : cell->second) {
        if (meets(*entry, area, least) && counts(entry->first)) return true;
      }
    }
  }
  return false;
}

}  // namespace tessaryn::desktop::atspi
