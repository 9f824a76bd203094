#include "tessaryn/library/recording/retention_policy.hpp"

namespace tessaryn::RetentionPolicy {

bool shouldDeleteAudioAfterExport(const RetentionConfig& retention, bool exported, bool completeWithoutExport) {
  return !retention.keepAudioDays && retention.deleteAudioAfterExport && (exported || completeWithoutExport);
}

bool isOlder(std::int64_t days, Date from, Date to) { return (to - from) / secondsPerDay >= static_cast<double>(days); }

bool isAudioExpired(const RetentionConfig& retention, Date recordedAt, Date now) {
  return retention.keepAudioDays && isOlder(*retention.keepAudioDays, recordedAt, now);
}

bool keepsAudioAfterExport(const RetentionConfig& retention) {
  return retention.keepAudioDays.has_value() || !retention.deleteAudioAfterExport;
}

}  // namespace tessaryn::RetentionPolicy
