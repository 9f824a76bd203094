#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include "tessaryn/platform/desktop/element.hpp"
#include "tessaryn/platform/desktop/geometry.hpp"

namespace tessaryn::desktop::atspi {

/// Where each node of one page lay when it was last noted, found by name, and the nodes that may be
/// drawn over others, found by place. Those are kept in a grid of cells, so that the nodes over an
/// area are found among those near it; a node wider than a few cells (a page's document, its body,
/// its widest sections) is kept apart and met by every area. At most `maximumFrames` nodes are
/// held; a grid that would hold more is emptied.
class FrameGrid {
 public:
  static constexpr std::size_t maximumFrames = 100000;

  /// `mayCover` tells whether the node may be drawn over another's text: only such nodes are met
  /// by `anyOver`.
  void note(const Element& element, const Rect& frame, bool mayCover);
  std::optional<Rect> frameOf(const Element& element) const;
  /// Whether a node that may cover, and for which `counts` holds, lies over `area` by at least
  /// `least` points each way, where it lay when it was last noted.
  bool anyOver(const Rect& area, double least, const std::function<bool(const Element&)>& counts) const;
  /// The nodes noted, each once.
  std::size_t size() const { return frames_.size(); }

 private:
  static constexpr double cellSize = 128;
  /// Cells a node may span and still be kept in the grid.
  static constexpr std::int64_t mostCellsIndexed = 64;

  struct Cells {
    std::int64_t left, top, right, bottom;
    std::int64_t count() const { return (right - left + 1) * (bottom - top + 1); }
  };
  /// A node with where it lay when last noted. The grid and the wide nodes point at these entries,
  /// which stay where they are until the whole memory is emptied, so that an area's nodes are met
  /// without looking any of them up by name.
  struct Noted {
    Rect frame;
    bool mayCover = false;
    bool wide = false;
  };
  using Entry = std::pair<const Element, Noted>;

  static Cells cellsOf(const Rect& frame);
  static std::int64_t keyOf(std::int64_t column, std::int64_t row);
  static bool meets(const Entry& entry, const Rect& area, double least);
  void clear();

  std::unordered_map<Element, Noted> frames_;
  /// Each cell with the nodes noted in it, some perhaps since moved elsewhere.
  std::unordered_map<std::int64_t, std::vector<const Entry*>> grid_;
  std::size_t gridEntries_ = 0;
  std::vector<const Entry*> wide_;
};

}  // namespace tessaryn::desktop::atspi
