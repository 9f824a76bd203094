// Where page nodes lay, and which of them may be drawn over a text: a node is met by place as it
// was last noted, both its frame and whether it may cover.

#include "tessaryn/platform/desktop/linux/atspi/frame_grid.hpp"

#include <gtest/gtest.h>

namespace tessaryn::testing {
namespace {

using desktop::Element;
using desktop::Rect;
using desktop::atspi::FrameGrid;

bool anyOver(const FrameGrid& frames, const Rect& area) {
  return frames.anyOver(area, 1, [](const Element&) { return true; });
}

// A node noted again where it lay, now known to be one that covers nothing (or the other way
// round), is met as it was last noted.
TEST(FrameGrid, ANodeNotedAgainInPlaceIsMetAsLastNoted) {
  const Element node{":1.7", "/org/a11y/atspi/accessible/3"};
  const Rect frame{10, 10, 200, 40};
  for (const bool first : {true, false}) {
    SCOPED_TRACE(first);
    FrameGrid frames;
    frames.note(node, frame, first);
    frames.note(node, frame, !first);
    EXPECT_EQ(anyOver(frames, frame), !first);
  }
}

}  // namespace
}  // namespace tessaryn::testing
