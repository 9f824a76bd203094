#pragma once

#include <algorithm>
#include <array>
#include <cstddef>

namespace tessaryn {

/// Whether `value` equals one of the entries of `table`: the look-up of the word lists and role sets
/// that rules keep as tables. Texts compare byte for byte.
template <class Value, class Entry, std::size_t count>
bool isOneOf(const Value& value, const std::array<Entry, count>& table) {
  return std::find(table.begin(), table.end(), value) != table.end();
}

}  // namespace tessaryn
