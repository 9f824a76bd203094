#pragma once

#include <boost/describe.hpp>

namespace tessaryn {

/// Where a piece of text sits, as fractions of its window: 0 at the left or top edge, 1 at the
/// right or bottom edge; y grows downward, so a lower line has the larger `y`.
struct ActivityTextBounds {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  /// Every value finite and within 0...1, a positive size, and right and bottom edges at most
  /// 0.001 past the window's edge.
  bool isValid() const;

  /// The smallest rectangle that holds both.
  static ActivityTextBounds united(const ActivityTextBounds& a, const ActivityTextBounds& b);

  bool operator==(const ActivityTextBounds&) const = default;
};
BOOST_DESCRIBE_STRUCT(ActivityTextBounds, (), (x, y, width, height))

}  // namespace tessaryn
