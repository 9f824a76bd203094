#pragma once

#include <cstddef>
#include <optional>

#include "tessaryn/platform/desktop/geometry.hpp"

namespace tessaryn::desktop {

/// What the frames of a child list say of its order, taken child by child as the toolkit lists
/// them. A toolkit that may list children last one first (`ToolkitFacts::mayListChildrenBackward`)
/// is judged by this rule. Only rows listed bottom up say that a list runs backwards; a child that
/// shares a row with the one before it, and a child without a place, say nothing.
class ListedOrder {
 public:
  void take(const std::optional<Rect>& frame);

  /// A placed child stands below the one listed ahead of it: the list is read as listed.
  bool hasChildInOrder() const { return inOrder_; }
  /// A placed child stands above the one listed ahead of it, and none stands below it.
  bool runsBackward() const { return backward_ && !inOrder_; }
  std::size_t placed() const { return placed_; }

 private:
  std::optional<Rect> previous_;
  bool backward_ = false;
  bool inOrder_ = false;
  std::size_t placed_ = 0;
};

}  // namespace tessaryn::desktop
