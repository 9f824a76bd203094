#include "tessaryn/foundation/lzfse/large_pages.hpp"

#include <sys/mman.h>

#include <cstdint>

namespace tessaryn::lzfse {
namespace {

constexpr std::uintptr_t largePageSize = std::uintptr_t{2} << 20;
/// Smaller buffers gain little.
constexpr std::size_t smallestAdvised = std::size_t{8} << 20;

}  // namespace

void adviseLargePages(void* start, std::size_t size) {
  if (size < smallestAdvised) return;
  const auto begin = reinterpret_cast<std::uintptr_t>(start);
  const std::uintptr_t first = (begin + largePageSize - 1) & ~(largePageSize - 1);
  const std::uintptr_t last = (begin + size) & ~(largePageSize - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace tessaryn::lzfse
