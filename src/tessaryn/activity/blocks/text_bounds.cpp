#include "tessaryn/activity/blocks/text_bounds.hpp"

#include <algorithm>
#include <cmath>

namespace tessaryn {
namespace {

// A rectangle may reach this far past the window's right or bottom edge, for rounding.
constexpr double edgeTolerance = 1.001;

bool isFraction(double value) { return std::isfinite(value) && value >= 0 && value <= 1; }

}  // namespace

bool ActivityTextBounds::isValid() const {
  if (!isFraction(x) || !isFraction(y) || !isFraction(width) || !isFraction(height)) return false;
  if (width <= 0 || height <= 0) return false;
  return x + width <= edgeTolerance && y + height <= edgeTolerance;
}

ActivityTextBounds ActivityTextBounds::united(const ActivityTextBounds& a, const ActivityTextBounds& b) {
  const double left = std::min(a.x, b.x);
  const double top = std::min(a.y, b.y);
  const double right = std::max(a.x + a.width, b.x + b.width);
  const double bottom = std::max(a.y + a.height, b.y + b.height);
  return {.x = left, .y = top, .width = right - left, .height = bottom - top};
}

}  // namespace tessaryn
