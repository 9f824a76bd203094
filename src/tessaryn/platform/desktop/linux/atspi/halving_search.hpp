#pragma once

// The halving searches over nodes laid out one below the other in their order, such as a page's
// paragraphs or a table's rows: each step asks about the node halfway through what is left, and an
// answer that cannot be told ends the search without an answer.

#include <cstdint>
#include <map>
#include <optional>

#include "tessaryn/platform/desktop/geometry.hpp"

namespace tessaryn::desktop::atspi {

/// The first index from `low` to `high` - 1 at which `holds` answers true, where it answers false
/// before some index and true from there on; `high` when it holds at none. `holds` answers an
/// optional bool, nothing when it cannot tell.
template <typename Test>
std::optional<std::int64_t> firstWhere(std::int64_t low, std::int64_t high, Test holds) {
  while (low < high) {
    const std::int64_t index = low + (high - low) / 2;
    const std::optional<bool> answer = holds(index);
    if (!answer) return std::nullopt;
    if (*answer) {
      high = index;
    } else {
      low = index + 1;
    }
  }
  return low;
}

/// The last index from `low` + 1 to `high` at which `holds` answers true, where it answers true up
/// to some index and false after it; `low` when it holds at none.
template <typename Test>
std::optional<std::int64_t> lastWhere(std::int64_t low, std::int64_t high, Test holds) {
  while (low < high) {
    const std::int64_t index = high - (high - low) / 2;
    const std::optional<bool> answer = holds(index);
    if (!answer) return std::nullopt;
    if (*answer) {
      low = index;
    } else {
      high = index - 1;
    }
  }
  return low;
}

/// Whether each place, by index, lies no higher than the places before it, as nodes laid out one
/// below the other in their order do.
bool placesRunDownward(const std::map<std::int64_t, Rect>& places);

}  // namespace tessaryn::desktop::atspi
