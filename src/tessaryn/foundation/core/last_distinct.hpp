#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <vector>

namespace tessaryn {

/// `values` and `more` together, sorted, each value once, keeping only the `limit` largest: the
/// bounded, ordered union that lists of identifiers keep when two records merge.
template <class T>
std::vector<T> lastDistinct(std::vector<T> values, const std::vector<T>& more, std::size_t limit) {
  values.insert(values.end(), more.begin(), more.end());
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  if (values.size() > limit) values.erase(values.begin(), values.end() - static_cast<std::ptrdiff_t>(limit));
  return values;
}

}  // namespace tessaryn
