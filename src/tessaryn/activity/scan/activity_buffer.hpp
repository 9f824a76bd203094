#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tessaryn/activity/records/observation.hpp"
#include "tessaryn/activity/records/segment.hpp"
#include "tessaryn/activity/records/segment_close_reason.hpp"
#include "tessaryn/foundation/core/uuid.hpp"

namespace tessaryn {

/// Gathers a stream of observations into segments. It drops an observation that repeats the last
/// one without text evidence, and closes the open segment before an observation would make it span
/// ten minutes, hold more than 64 observations or 48000 characters of text, pass its wire byte
/// budget, or grow past what the activity store keeps. A plain value; its owner serialises calls.
class ActivityBuffer {
 public:
  /// The observations of the open segment, in the order they were appended. It may be changed
  /// from outside; the buffer measures it again when it no longer holds the observations (by ID)
  /// that it measured.
  std::vector<ActivityObservation> pending;
  /// The signature of the last observation appended; nothing at the start and after a flush.
  std::optional<std::string> lastSignature;
  /// The identity the open segment will have.
  Uuid segmentID = Uuid::random();

  static constexpr double maximumSegmentSeconds = 600;
  /// Characters counted for each observation beyond its text, evidence and title.
  static constexpr std::int64_t observationTextAllowance = 150;
  /// The byte budget of a segment while any of its observations carries a source reference.
  static constexpr std::int64_t maximumSourceBearingSegmentBytes = 49152;
  /// Bytes of one stored segment record, in its stored (pretty) form.
  static constexpr std::int64_t maximumStoredSegmentBytes = 131072;

  /// Appends the observation, unless it repeats the last one without text evidence. Returns the
  /// segment that was closed to make room for it; an observation that starts a segment is never
  /// tested against the limits. An observation that cannot be encoded closes the segment before
  /// and after it for its size.
  std::optional<ActivitySegment> append(ActivityObservation observation);

  /// The open segment, complete and closed for `reason`; nothing when no observation is pending,
  /// and then the buffer does not change.
  std::optional<ActivitySegment> flush(ActivitySegmentCloseReason reason);

  /// The open segment as it stands, not complete; nothing when no observation is pending.
  std::optional<ActivitySegment> pendingSegment() const;

  std::size_t pendingCount() const { return pending.size(); }

 private:
  /// What one pending observation adds to its segment's measures, found once when it is appended.
  struct Measure {
    Uuid observationID;
    std::int64_t textMeasure = 0;
    std::int64_t wireBytes = 0;    ///< Its share of the compact form.
    std::int64_t storedBytes = 0;  ///< Its share of the stored form.
  };

  std::optional<ActivitySegmentCloseReason> closeReasonBefore(const ActivityObservation& observation,
                                                              const Measure& measure);
  /// Measures the pending observations again when `pending` was changed from outside.
  void refreshMeasures();

  std::vector<Measure> measures_;
};

}  // namespace tessaryn
