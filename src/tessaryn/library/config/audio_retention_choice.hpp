#pragma once

#include <array>
#include <cstdint>

#include "tessaryn/library/model/retention_config.hpp"

namespace tessaryn {

/// How long recorded audio is kept, as the desktop application offers it. The settings express it
/// through `RetentionConfig::deleteAudioAfterExport` and `keepAudioDays`.
enum class AudioRetentionChoice : std::uint8_t {
  untilSaved,    ///< Deleted once the recording has been exported.
  days,          ///< Kept for a number of days.
  indefinitely,  ///< Deleted neither after export nor after a number of days.
};

inline constexpr std::array allAudioRetentionChoices = {AudioRetentionChoice::untilSaved, AudioRetentionChoice::days,
                                                        AudioRetentionChoice::indefinitely};

/// The days audio is kept when the choice becomes `days` and no number is stored yet.
inline constexpr std::int64_t defaultAudioRetentionDays = 30;

/// The choice that the settings express: `days` whenever `keepAudioDays` is present, else
/// `untilSaved` when audio is deleted after export, else `indefinitely`.
AudioRetentionChoice audioRetentionChoice(const RetentionConfig& retention);

/// A copy of `retention` changed to express `choice`; `keepVoiceFingerprintDays` is never touched,
/// and `days` keeps both a stored number of days and `deleteAudioAfterExport`.
RetentionConfig applying(AudioRetentionChoice choice, RetentionConfig retention);

}  // namespace tessaryn
