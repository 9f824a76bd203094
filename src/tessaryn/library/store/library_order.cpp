#include "tessaryn/library/store/library_order.hpp"

#include <algorithm>
#include <cmath>

namespace tessaryn {

bool precedesInLibrary(const TranscriptSummary& a, const TranscriptSummary& b) {
  const double aStart = a.startedAt.secondsSince1970();
  const double bStart = b.startedAt.secondsSince1970();
  const bool aFinite = std::isfinite(aStart);
  const bool bFinite = std::isfinite(bStart);
  if (aFinite != bFinite) return aFinite;
  if (aFinite && aStart != bStart) return aStart > bStart;
  // Upper-case UUID text sorts as the identifier's bytes do.
  return a.id < b.id;
}

void sortNewestFirst(std::vector<TranscriptSummary>& rows) { std::ranges::stable_sort(rows, precedesInLibrary); }

}  // namespace tessaryn
