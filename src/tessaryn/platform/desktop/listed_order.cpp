#include "tessaryn/platform/desktop/listed_order.hpp"

namespace tessaryn::desktop {
namespace {

// Points by which two frames may overlap and still be read one before the other.
constexpr double orderTolerance = 1;

// Whether `later` lies before `earlier` as the eye reads: wholly above it, or beside it on its left.
bool readsBefore(const Rect& later, const Rect& earlier) {
  if (later.maxY() <= earlier.y + orderTolerance) return true;
  const bool sameRow = later.y < earlier.maxY() && earlier.y < later.maxY();
  return sameRow && later.maxX() <= earlier.x + orderTolerance;
}

}  // namespace

void ListedOrder::take(const std::optional<Rect>& frame) {
  if (!frame) return;
  if (previous_) {
    if (readsBefore(*frame, *previous_)) {
      backward_ = true;
    } else {
      inOrder_ = true;
    }
  }
  previous_ = frame;
  ++placed_;
}

}  // namespace tessaryn::desktop
