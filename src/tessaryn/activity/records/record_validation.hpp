#pragma once

#include <cstdint>
#include <optional>

#include "tessaryn/activity/records/record_validation_error.hpp"
#include "tessaryn/activity/records/segment.hpp"

namespace tessaryn {

/// The last gate before a segment is stored. A segment either passes unchanged or is refused whole
/// at the first check that fails; nothing is repaired, cut or dropped.
namespace ActivityRecordValidation {

/// Bytes of one encoded segment record.
inline constexpr std::int64_t maximumEncodedBytes = 131072;
/// Seconds a period whose observations carry source references may span, exclusive.
inline constexpr double maximumSourceBearingPeriodSeconds = 600;

/// Throws `ActivityRecordValidationError` at the first broken limit, or lets the `TessarynError` of
/// an invalid source-reference list pass. `encodedBytes` is the size of the segment's encoded form
/// when the caller already has it; without it the size is not checked.
void validate(const ActivitySegment& segment, std::optional<std::int64_t> encodedBytes = std::nullopt);

/// Throws `limitExceeded` for "encoded record bytes" when `count` is above 131072.
void validateEncodedBytes(std::int64_t count);

}  // namespace ActivityRecordValidation
}  // namespace tessaryn
