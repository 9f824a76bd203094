#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace tessaryn {

/// Whether `text` is, byte for byte, one of the entries of `table`: the look-up of the word lists
/// that rules keep as tables.
template <std::size_t count>
bool isOneOf(std::string_view text, const std::array<std::string_view, count>& table) {
  return std::find(table.begin(), table.end(), text) != table.end();
}

}  // namespace tessaryn
