#pragma once

#include <boost/describe.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tessaryn/activity/records/observation.hpp"
#include "tessaryn/activity/records/observation_prompt.hpp"
#include "tessaryn/activity/records/processing_failure.hpp"
#include "tessaryn/activity/records/segment_close_reason.hpp"
#include "tessaryn/activity/records/summary.hpp"
#include "tessaryn/activity/records/summary_progress.hpp"
#include "tessaryn/activity/sources/source_reference.hpp"
#include "tessaryn/foundation/core/clock.hpp"
#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/foundation/core/uuid.hpp"

namespace tessaryn {

/// A bounded run of observations of one stretch of work, in time order, with the state of its
/// summary. The store keeps one file per segment, named by its `id`. Decoding neither sorts the
/// observations nor recomputes the period.
struct ActivitySegment {
  Uuid id;
  Date startedAt;
  Date endedAt;
  std::vector<ActivityObservation> observations;
  std::optional<ActivitySummary> summary;
  std::optional<ActivityProcessingFailure> summaryFailure;
  bool rawExpired = false;  ///< Retention removed the raw content of its observations.
  bool isComplete = false;  ///< Closed; it takes no further observations.
  std::optional<ActivitySegmentCloseReason> closeReason;
  std::optional<ActivitySummaryProgress> summaryProgress;

  /// A segment of the observations sorted by time (stable for equal times), starting at the first
  /// and ending at the last; an empty list starts and ends at the clock's current time.
  static ActivitySegment make(const Uuid& id, std::vector<ActivityObservation> observations,
                              const Clock& clock = systemClock());

  /// The distinct bundle identifiers of the observations, canonically equivalent ones counted
  /// once, in ascending code-point order.
  std::vector<std::string> appIDs() const;

  /// The summary's title, else "Activity in " and the distinct app names in the same order.
  std::string title() const;

  /// The source references of every observation, merged as source references merge.
  std::vector<ActivitySourceReference> mergedSourceReferences() const;

  /// Characters of the prompt text of a segment.
  static constexpr std::int64_t promptTextCharacters = 6000;
  /// How a language model sees the segment: the prompt text of its first 64 observations, in
  /// stored order, within 6000 characters, with what was left out of them.
  ActivityPromptText promptText() const;

  bool operator==(const ActivitySegment&) const = default;
};
BOOST_DESCRIBE_STRUCT(ActivitySegment, (),
                      (id, startedAt, endedAt, observations, summary, summaryFailure, rawExpired, isComplete,
                       closeReason, summaryProgress))

}  // namespace tessaryn
