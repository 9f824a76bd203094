#pragma once

#include <cstdint>

#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/library/model/retention_config.hpp"

/// The retention decisions that the application asks about recorded audio. Days are spans of
/// 86400 s, compared as fractional days, and ages run from a recording's start.
namespace tessaryn::RetentionPolicy {

inline constexpr double secondsPerDay = 86400;

/// Whether audio goes right after export: only while no day limit is set, removal after export is
/// on, and the recording was exported or is complete without export.
bool shouldDeleteAudioAfterExport(const RetentionConfig& retention, bool exported, bool completeWithoutExport);
/// Whether at least `days` days lie between the two dates; false when that is not a number.
bool isOlder(std::int64_t days, Date from, Date to);
/// Whether audio recorded at `recordedAt` has outlived the day limit; never without a limit.
bool isAudioExpired(const RetentionConfig& retention, Date recordedAt, Date now);
/// Whether audio stays after export: a day limit is set, or removal after export is off.
bool keepsAudioAfterExport(const RetentionConfig& retention);

}  // namespace tessaryn::RetentionPolicy
