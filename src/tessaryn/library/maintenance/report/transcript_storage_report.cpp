#include "tessaryn/library/maintenance/report/transcript_storage_report.hpp"

#include <algorithm>
#include "tessaryn/foundation/core/merge_sort.hpp"

namespace tessaryn {

std::int64_t TranscriptStorageReport::totalLogicalBytes() const {
  std::int64_t total = 0;
  for (const auto& bucket : buckets) total += bucket.logicalBytes;
  return total;
}

std::int64_t TranscriptStorageReport::totalAllocatedBytes() const {
  std::int64_t total = 0;
  for (const auto& bucket : buckets) total += bucket.allocatedBytes;
  return total;
}

std::vector<TranscriptStorageOpportunity> TranscriptStorageReport::opportunities() const {
  std::vector<TranscriptStorageOpportunity> offers;
  if (!measuredCleanupBytes) return offers;
  for (const auto& [name, bytes] : *measuredCleanupBytes) {
    const auto kind = cleanupKindNamed(name);
    if (kind && bytes > 0) offers.push_back({*kind, bytes});
  }
  mergeSort(offers, [](const auto& left, const auto& right) {
    if (left.allocatedBytes != right.allocatedBytes) return left.allocatedBytes > right.allocatedBytes;
    return rawValue(left.kind) < rawValue(right.kind);
  });
  return offers;
}

}  // namespace tessaryn
