#include "tessaryn/library/speakers/review/canonical_write.hpp"

#include <algorithm>

namespace tessaryn {

bool writeIfUnchanged(TranscriptStore& store, const Transcript& changed, const Transcript& expected) {
  return store.saveIfUnchanged(changed, expected);
}

bool isWithinVoiceRetention(const Transcript& transcript, std::int64_t retentionDays, Date now) {
  constexpr double secondsPerDay = 86400;
  const double limit = static_cast<double>(std::max<std::int64_t>(1, retentionDays)) * secondsPerDay;
  return now - transcript.startedAt < limit;
}

}  // namespace tessaryn
