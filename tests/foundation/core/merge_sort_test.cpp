#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "tessaryn/foundation/core/merge_sort.hpp"

namespace tessaryn {
namespace {

TEST(MergeSort, SortsStablyAtEverySize) {
  for (int count = 0; count < 40; ++count) {
    std::vector<std::pair<int, int>> values;
    values.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) values.emplace_back((i * 7) % 5, i);
    auto expected = values;
    std::ranges::stable_sort(expected, [](const auto& a, const auto& b) { return a.first < b.first; });
    mergeSort(values, [](const auto& a, const auto& b) { return a.first < b.first; });
    EXPECT_EQ(values, expected) << count;
  }
}

TEST(MergeSort, GivesAFixedPermutationForACyclicOrder) {
  // "a" before "b" before "c" before "a": no order satisfies it, yet every element stays.
  const auto precedes = [](const std::string& x, const std::string& y) {
    return (x == "a" && y == "b") || (x == "b" && y == "c") || (x == "c" && y == "a");
  };
  std::vector<std::string> first{"c", "b", "a", "c", "a"};
  std::vector<std::string> second = first;
  mergeSort(first, precedes);
  mergeSort(second, precedes);
  EXPECT_EQ(first, second);
  std::ranges::sort(second);
  EXPECT_EQ(second, (std::vector<std::string>{"a", "a", "b", "c", "c"}));
}

}  // namespace
}  // namespace tessaryn
