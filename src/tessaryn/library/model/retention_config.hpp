#pragma once

#include <algorithm>
#include <boost/describe.hpp>
#include <cstdint>
#include <optional>

namespace tessaryn {

/// Audio and voice-fingerprint retention of the settings ("retention"); the recording pipeline
/// applies it.
struct RetentionConfig {
  bool deleteAudioAfterExport = true;         ///< Required when read.
  std::optional<std::int64_t> keepAudioDays;  ///< Absent: no day limit.
  std::optional<std::int64_t> keepVoiceFingerprintDays;

  /// The days voice fingerprints are kept when nothing is configured.
  static constexpr std::int64_t defaultVoiceFingerprintDays = 90;

  /// 90 when `keepVoiceFingerprintDays` is absent, else at least 1.
  std::int64_t voiceFingerprintRetentionDays() const {
    if (!keepVoiceFingerprintDays) return defaultVoiceFingerprintDays;
    return std::max<std::int64_t>(1, *keepVoiceFingerprintDays);
  }

  bool operator==(const RetentionConfig&) const = default;
};
BOOST_DESCRIBE_STRUCT(RetentionConfig, (), (deleteAudioAfterExport, keepAudioDays, keepVoiceFingerprintDays))

}  // namespace tessaryn
