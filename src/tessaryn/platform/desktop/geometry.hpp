#pragma once

#include <algorithm>
#include <optional>

namespace tessaryn::desktop {

/// A point in screen points: the origin is the top left of the screen and y grows downward.
struct Point {
  double x = 0;
  double y = 0;

  bool operator==(const Point&) const = default;
};

/// A rectangle in screen points, origin at the top left, y growing downward.
struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  double maxX() const { return x + width; }
  double maxY() const { return y + height; }
  /// A rectangle with no area contains nothing and meets nothing.
  bool isEmpty() const { return !(width > 0) || !(height > 0); }
  bool contains(Point point) const {
    return !isEmpty() && point.x >= x && point.x < maxX() && point.y >= y && point.y < maxY();
  }
  /// Whether `inner` lies wholly inside this rectangle.
  bool contains(const Rect& inner) const {
    return !isEmpty() && !inner.isEmpty() && inner.x >= x && inner.y >= y && inner.maxX() <= maxX() &&
           inner.maxY() <= maxY();
  }

  bool operator==(const Rect&) const = default;
};

/// The common part of two rectangles, or nothing when they share no area.
inline std::optional<Rect> intersection(const Rect& a, const Rect& b) {
  const double left = std::max(a.x, b.x);
  const double top = std::max(a.y, b.y);
  const double right = std::min(a.maxX(), b.maxX());
  const double bottom = std::min(a.maxY(), b.maxY());
  const Rect common{left, top, right - left, bottom - top};
  if (a.isEmpty() || b.isEmpty() || common.isEmpty()) return std::nullopt;
  return common;
}

/// How far a rectangle reaches past each side of another; a side it stays inside counts as zero or
/// less.
struct Overhang {
  double left = 0;
  double right = 0;
  double above = 0;
  double below = 0;

  /// The most it reaches past any side.
  double most() const { return std::max({left, right, above, below}); }
};

inline Overhang overhangOf(const Rect& inner, const Rect& outer) {
  return Overhang{.left = outer.x - inner.x,
                  .right = inner.maxX() - outer.maxX(),
                  .above = outer.y - inner.y,
                  .below = inner.maxY() - outer.maxY()};
}

}  // namespace tessaryn::desktop
