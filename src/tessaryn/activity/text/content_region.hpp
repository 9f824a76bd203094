#pragma once

#include <boost/describe.hpp>

namespace tessaryn {

/// Which part of a window a piece of text belongs to. Stored and sent as its number, so the numbers
/// never change.
enum class ActivityContentRegion { navigation = 0, unknown = 1, main = 2 };
BOOST_DESCRIBE_ENUM(ActivityContentRegion, navigation, unknown, main)

constexpr bool codedAsNumber(ActivityContentRegion) { return true; }

}  // namespace tessaryn
