#include "tessaryn/library/speakers/review/canonical_write.hpp"

#include <algorithm>

#include "tessaryn/library/store/json_file_store.hpp"

namespace tessaryn {

bool writeIfUnchanged(TranscriptStore& store, const Transcript& changed, const Transcript& expected) {
  if (auto* files = dynamic_cast<JSONFileStore*>(&store)) return files->saveIfUnchanged(changed, expected);
  store.save(changed);
  return true;
}

bool isWithinVoiceRetention(const Transcript& transcript, std::int64_t retentionDays, Date now) {
  constexpr double secondsPerDay = 86400;
  const double limit = static_cast<double>(std::max<std::int64_t>(1, retentionDays)) * secondsPerDay;
  return now - transcript.startedAt < limit;
}

}  // namespace tessaryn
