#include "tessaryn/library/model/transcript_store.hpp"

#include "tessaryn/foundation/core/checked_number.hpp"

namespace tessaryn {

std::int64_t TranscriptStore::totalSessionBytes() {
  std::int64_t total = 0;
  for (const TranscriptSummary& row : list()) total = saturatingAdd(total, sessionBytes(row.id));
  return total;
}

}  // namespace tessaryn
