#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace tessaryn {

/// Sorts `values` stably by `precedes` with a top-down merge sort.
///
/// Unlike `std::stable_sort`, it asks nothing of the predicate beyond being callable: an order that
/// is not a strict weak order (one with a cycle, say) still gives a permutation of the input, the
/// same one every time for the same input, and never reads outside the range. Each merge takes from
/// the right half only when `precedes(right, left)` holds, so equal elements keep their order.
template <class Value, class Precedes>
void mergeSort(std::vector<Value>& values, Precedes precedes) {
  if (values.size() < 2) return;
  std::vector<Value> buffer(values.size());
  // Runs of width 1, 2, 4, ... merged bottom-up from `from` into `to`, then swapped.
  std::vector<Value>* from = &values;
  std::vector<Value>* to = &buffer;
  const std::size_t count = values.size();
  for (std::size_t width = 1; width < count; width *= 2) {
    for (std::size_t low = 0; low < count; low += 2 * width) {
      const std::size_t middle = std::min(low + width, count);
      const std::size_t high = std::min(low + 2 * width, count);
      std::size_t left = low;
      std::size_t right = middle;
      std::size_t out = low;
      while (left < middle && right < high) {
        if (precedes((*from)[right], (*from)[left])) {
          (*to)[out++] = std::move((*from)[right++]);
        } else {
          (*to)[out++] = std::move((*from)[left++]);
        }
      }
      while (left < middle) (*to)[out++] = std::move((*from)[left++]);
      while (right < high) (*to)[out++] = std::move((*from)[right++]);
    }
    std::swap(from, to);
  }
  if (from != &values) values = std::move(*from);
}

}  // namespace tessaryn
