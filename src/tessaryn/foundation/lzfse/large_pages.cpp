#include "tessaryn/foundation/lzfse/large_pages.hpp"

#include <sys/mman.h>

#include <cstdint>

namespace tessaryn::lzfse {
namespace {

constexpr std::size_t largePageSize = std::size_t{2} << 20;
/// Smaller buffers gain little.
constexpr std::size_t smallestAdvised = std::size_t{8} << 20;

}  // namespace

void adviseLargePages(void* start, std::size_t size) {
  if (size < smallestAdvised) return;
  // Only whole large pages inside the buffer, so that no other allocation's pages are touched.
  const std::size_t misalignment = reinterpret_cast<std::uintptr_t>(start) % largePageSize;
  const std::size_t lead = misalignment == 0 ? 0 : largePageSize - misalignment;
  const std::size_t length = (size - lead) / largePageSize * largePageSize;
  if (length > 0) madvise(static_cast<char*>(start) + lead, length, MADV_HUGEPAGE);
}

}  // namespace tessaryn::lzfse
