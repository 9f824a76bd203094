#include "tessaryn/platform/desktop/listed_order.hpp"

namespace tessaryn::desktop {
namespace {

// Points by which two frames may overlap and still be read one before the other.
constexpr double orderTolerance = 1;

// Whether `later` stands wholly above `earlier`, as the rows of a list that runs bottom up do.
bool standsAbove(const Rect& later, const Rect& earlier) { return later.maxY() <= earlier.y + orderTolerance; }

// Whether two frames share a row. Within a row the toolkit's order is the reading order, which runs
// right to left in some scripts: a row says nothing of whether a list runs backwards.
bool shareRow(const Rect& one, const Rect& other) { return one.y < other.maxY() && other.y < one.maxY(); }

}  // namespace

void ListedOrder::take(const std::optional<Rect>& frame) {
  if (!frame) return;
  if (previous_) {
    if (standsAbove(*frame, *previous_)) {
      backward_ = true;
    } else if (!shareRow(*frame, *previous_)) {
      inOrder_ = true;
    }
  }
  previous_ = frame;
  ++placed_;
}

}  // namespace tessaryn::desktop
