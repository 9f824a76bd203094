#pragma once

#include <cstdint>

namespace tessaryn::json {
class Value;
}

namespace tessaryn {

/// How long captured activity is kept, how much storage it may take, how capture paces its
/// sampling and how much background model and OCR time an hour may spend. Decoding fills every
/// missing key with its default and keeps out-of-range values; `validate` refuses them.
struct ActivityStoragePolicy {
  std::int64_t rawHours = 24;
  std::int64_t detailDays = 30;
  std::int64_t memoryDays = 90;
  std::int64_t dailyDays = 365;
  std::int64_t budgetMiB = 256;
  std::int64_t reserveMiB = 1024;
  std::int64_t coalesceSeconds = 5;  ///< The recorder's minimum sampling interval.
  std::int64_t stableSeconds = 60;   ///< The cap of the recorder's quiet-time back-off.
  std::int64_t modelSecondsPerHour = 180;
  std::int64_t ocrSecondsPerHour = 900;
  std::int64_t backlogSlowdown = 30;  ///< Pending items from which background work slows down.
  std::int64_t backlogPause = 120;    ///< Pending items from which it pauses.

  /// The allowed values of `budgetMiB`.
  struct Range {
    std::int64_t lowest;
    std::int64_t highest;
    constexpr bool contains(std::int64_t value) const { return lowest <= value && value <= highest; }
  };
  static constexpr Range budgetMiBRange{32, 1048576};

  /// Throws `TessarynError::configuration` when any value or cross-field rule is broken; nothing
  /// is clamped.
  void validate() const;

  bool operator==(const ActivityStoragePolicy&) const = default;
};

/// Every key is written. Reading gives a missing or null key its default; a missing `memoryDays`
/// follows the detail and daily tiers instead (at least `detailDays`, 90 when the tiers allow).
void writeJSON(json::Value& out, const ActivityStoragePolicy& policy);
void readJSON(const json::Value& in, ActivityStoragePolicy& policy);

}  // namespace tessaryn
