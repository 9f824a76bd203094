#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <string>

#include "tessaryn/activity/blocks/excerpt_candidate.hpp"
#include "tessaryn/activity/evidence/observation_evidence.hpp"
#include "tessaryn/activity/records/summary.hpp"
#include "tessaryn/activity/records/summary_request.hpp"
#include "tessaryn/activity/records/summary_work.hpp"
#include "tessaryn/activity/summary/batch_facts.hpp"

/// Turns the prepared work of a segment into batch requests, folds each answer into the running
/// progress, and makes the final summary. Each request carries what the earlier batches
/// established; an answer's details stay only when they cite the batch they belong to; the running
/// summary is rebuilt from recall entries, so it never says more than the captured evidence.
namespace tessaryn::ActivitySummaryFolding {

inline constexpr std::size_t modernDetailLimit = 12;
inline constexpr std::size_t legacyDetailLimit = 8;
/// How far past the limit the selection looks to tell whether the limit was reached.
inline constexpr std::size_t detailLimitProbe = 4;
inline constexpr std::size_t maximumHistoryCandidates = 12;
inline constexpr std::size_t shownEarlierReferences = 6;
inline constexpr std::int64_t earlierSummaryCharacters = 1600;

/// A segment with at least one observation whose coverage was classified.
bool isModern(const ActivitySegment& segment);

/// The request for the next batch, or nothing when the segment needs no model or every batch is
/// folded.
std::optional<ActivitySummaryRequest> nextRequest(const ActivitySummaryWork& work, ActivitySummaryBatchFacts& facts);
std::optional<ActivitySummaryRequest> nextRequest(const ActivitySummaryWork& work);

/// Folds the answer for the current batch into the work's progress; nothing happens when no batch
/// is left.
void record(ActivitySummaryWork& work, const ActivitySummary& answer, ActivitySummaryBatchFacts& facts);
void record(ActivitySummaryWork& work, const ActivitySummary& answer);

/// The finished, attributed summary with its processing counters; nothing while batches are left.
std::optional<ActivitySummary> finalSummary(const ActivitySummaryWork& work);

/// The overview of the batches done (the first `batchIndex`), as the next request carries it.
std::string earlierBatchSummary(const ActivitySummaryWork& work, const ActivitySummaryProgress& progress,
                                std::size_t batchIndex, ActivitySummaryBatchFacts& facts);

/// The earlier candidate "P<position + 1>" of a retained detail of the progress.
ActivityExcerptCandidate earlierCandidate(const ActivitySummaryWork& work, std::size_t position,
                                          const ActivityRetainedDetail& detail, std::size_t batchIndex);
/// The same, given the observations of the batches done.
ActivityExcerptCandidate earlierCandidate(std::size_t position, const ActivityRetainedDetail& detail,
                                          const ActivityObservationRefs& done);

/// A detail of an answer, kept only when every observation it cites is one of the batch's, and then
/// (in a modern segment) checked again against the cited observations.
std::optional<ActivityRetainedDetail> linkedDetail(const ActivitySummaryWork& work,
                                                   const ActivityRetainedDetail& detail,
                                                   const std::set<Uuid>& batchIDs);

}  // namespace tessaryn::ActivitySummaryFolding
