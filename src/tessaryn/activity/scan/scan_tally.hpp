#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tessaryn/activity/blocks/capture_diagnostics.hpp"
#include "tessaryn/activity/blocks/capture_gap.hpp"
#include "tessaryn/activity/blocks/text_block.hpp"
#include "tessaryn/activity/policy/text_node_info.hpp"
#include "tessaryn/activity/scan/text_sample.hpp"
#include "tessaryn/activity/text/content_region.hpp"

namespace tessaryn {

/// What one visible-text scan has counted and kept so far, whatever the tree it walks. The walk
/// asks it before each step whether a budget is spent, and it turns the tally into the sample.
class ActivityScanTally {
 public:
  /// `start` is the uptime and `residentBaseline` the resident memory when the walk began.
  ActivityScanTally(double start, std::optional<std::int64_t> residentBaseline);

  /// Records a gap of unmeasured size; a kind is listed once however often it is recorded.
  void recordGap(ActivityCaptureGap gap) { diagnostics_.record(gap, true); }

  /// Takes a resident-memory sample into the peak; false, with the gap recorded, when memory has
  /// grown past `maximumGrowth` since the start.
  bool withinResidentGrowth(std::optional<std::int64_t> resident, std::int64_t maximumGrowth);
  /// Takes a resident-memory sample into the peak only.
  void samplePeak(std::optional<std::int64_t> resident);
  double start() const { return start_; }

  std::int64_t visitedNodes() const { return diagnostics_.visitedNodes; }
  void countDuplicate() { ++diagnostics_.duplicateNodes; }
  void countVisited() { ++diagnostics_.visitedNodes; }
  void countExcluded();
  void countChildPage() { ++diagnostics_.childPages; }
  void countTextCandidate() { ++textCandidates_; }

  /// Keeps a text read from a node as a block, unless it would pass the evidence budget: then it
  /// is dropped whole, its characters are counted as known omitted and the gap is recorded.
  bool keepText(std::string text, const ActivityTextNodeInfo& info, ActivityContentRegion region,
                std::int64_t maximumEvidenceBytes);
  /// Counts a text that passes the evidence budget as known omitted and records the gap; always
  /// false, as the walk stops there.
  bool omitText(std::int64_t characters);
  /// Counts a text that the tree holds but that could not be read as known omitted and records the
  /// gap; always true, as the walk goes on.
  bool omitUnreadableText(std::int64_t characters);
  /// Counts the characters of a text past the part that was read as known omitted; the walk goes on.
  void omitRest(std::int64_t characters);

  /// The sample of the walk: long blocks cut to the block limits, the metrics over the blocks as
  /// read, the relevant text, and the diagnostics with the elapsed time at `end` and the last
  /// resident-memory sample.
  ActivityTextSample finish(double end, std::optional<std::int64_t> resident) &&;

 private:
  double start_;
  std::optional<std::int64_t> residentBaseline_;
  std::optional<std::int64_t> residentPeak_;
  std::int64_t evidenceBytes_ = 0;
  std::int64_t textCandidates_ = 0;
  ActivityCaptureDiagnostics diagnostics_;
  std::vector<ActivityTextBlock> blocks_;
};

}  // namespace tessaryn
