#pragma once

#include <cstddef>

namespace tessaryn::json {

/// A member that reads only how many elements a JSON array has. Its elements are skipped as they
/// stream past, without being built, so a list row of a large document costs what the row costs.
/// It has no JSON form of its own and cannot be encoded.
struct ElementCount {
  std::size_t count = 0;

  bool operator==(const ElementCount&) const = default;
};

}  // namespace tessaryn::json
