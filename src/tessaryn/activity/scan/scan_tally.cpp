#include "tessaryn/activity/scan/scan_tally.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "tessaryn/activity/blocks/capture_limits.hpp"
#include "tessaryn/activity/records/capture_findings.hpp"
#include "tessaryn/activity/scan/capture_partition.hpp"
#include "tessaryn/activity/text/text_quality.hpp"
#include "tessaryn/foundation/core/checked_number.hpp"
#include "tessaryn/foundation/text/graphemes.hpp"

namespace tessaryn {
namespace {

std::int64_t characters(std::string_view text) { return static_cast<std::int64_t>(characterCount(text)); }

std::int64_t elapsedMilliseconds(double start, double end) {
  const double milliseconds = (end - start) * 1000;
  if (!(milliseconds > 0)) return 0;
  const double clamped = std::min(milliseconds, static_cast<double>(ActivityCaptureDiagnostics::maximumCounter));
  return static_cast<std::int64_t>(clamped);
}

// Main, navigation and body-like characters, and whether navigation-like text outweighs body-like
// text, over the blocks as they were read.
void measureRegions(const std::vector<ActivityTextBlock>& blocks, ActivityCaptureMetrics& metrics) {
  std::int64_t main = 0;
  std::int64_t navigation = 0;
  std::int64_t substantive = 0;
  std::int64_t navigationLikeCharacters = 0;
  std::int64_t navigationLikeBlocks = 0;
  for (const auto& block : blocks) {
    const std::int64_t count = characters(block.text);
    const bool isNavigation = block.region == ActivityContentRegion::navigation;
    if (block.region == ActivityContentRegion::main) main = saturatingAdd(main, count);
    if (isNavigation) navigation = saturatingAdd(navigation, count);
    if (!isNavigation) substantive = saturatingAdd(substantive, ActivityTextQuality::bodyLikeCharacters(block.text));
    if (isNavigation || ActivityTextQuality::isLabelLikeText(block.text)) {
      navigationLikeCharacters = saturatingAdd(navigationLikeCharacters, count);
      ++navigationLikeBlocks;
    }
  }
  metrics.mainTextCharacters = main;
  metrics.navigationTextCharacters = navigation;
  metrics.substantiveTextCharacters = substantive;
  metrics.navigationHeavy =
      ActivityTextQuality::isNavigationHeavy(substantive, navigationLikeCharacters, navigationLikeBlocks);
}

std::int64_t fragmentCharacters(const std::vector<ActivityTextBlock>& blocks) {
  std::int64_t total = 0;
  for (const auto& block : blocks) {
    if (block.fragment) total = saturatingAdd(total, characters(block.text));
  }
  return total;
}

}  // namespace

ActivityScanTally::ActivityScanTally(double start, std::optional<std::int64_t> residentBaseline)
    : start_(start), residentBaseline_(residentBaseline), residentPeak_(residentBaseline) {}

void ActivityScanTally::samplePeak(std::optional<std::int64_t> resident) {
  if (resident && (!residentPeak_ || *residentPeak_ <= *resident)) residentPeak_ = resident;
}

bool ActivityScanTally::withinResidentGrowth(std::optional<std::int64_t> resident, std::int64_t maximumGrowth) {
  samplePeak(resident);
  if (!resident || !residentBaseline_) return true;
  if (saturatingSubtract(*resident, *residentBaseline_) <= maximumGrowth) return true;
  recordGap(ActivityCaptureGap::residentMemorySafeguard);
  return false;
}

void ActivityScanTally::countExcluded() {
  ++diagnostics_.excludedSubtrees;
  ++diagnostics_.visitedNodes;
}

bool ActivityScanTally::keepText(std::string text, const ActivityTextNodeInfo& info, ActivityContentRegion region,
                                 std::int64_t maximumEvidenceBytes) {
  const auto bytes = static_cast<std::int64_t>(text.size());
  const std::int64_t count = characters(text);
  if (saturatingSubtract(maximumEvidenceBytes, evidenceBytes_) < bytes) return omitText(count);
  evidenceBytes_ += bytes;
  diagnostics_.capturedCharacters = saturatingAdd(diagnostics_.capturedCharacters, count);
  ActivityTextBlock block;
  block.documentContext = info.documentContext;
  block.id = Uuid::random();
  block.text = std::move(text);
  block.source = ActivityCaptureMethod::accessibility;
  block.bounds = info.bounds;
  block.region = region;
  blocks_.push_back(std::move(block));
  return true;
}

bool ActivityScanTally::omitText(std::int64_t characters) {
  diagnostics_.knownOmittedCharacters = saturatingAdd(diagnostics_.knownOmittedCharacters, characters);
  recordGap(ActivityCaptureGap::evidenceMemorySafeguard);
  return false;
}

void ActivityScanTally::omitRest(std::int64_t characters) {
  diagnostics_.knownOmittedCharacters = saturatingAdd(diagnostics_.knownOmittedCharacters, characters);
}

bool ActivityScanTally::omitUnreadableText(std::int64_t characters) {
  diagnostics_.knownOmittedCharacters = saturatingAdd(diagnostics_.knownOmittedCharacters, characters);
  recordGap(ActivityCaptureGap::textReadFailure);
  return true;
}

ActivityTextSample ActivityScanTally::finish(double end, std::optional<std::int64_t> resident) && {
  diagnostics_.capturedUTF8Bytes = evidenceBytes_;
  std::vector<ActivityTextBlock> split = ActivityCapturePartition::fragment(blocks_);
  diagnostics_.fragmentCharacters = fragmentCharacters(split);

  ActivityTextSample sample;
  ActivityCaptureMetrics& metrics = sample.metrics;
  metrics.visitedNodes = diagnostics_.visitedNodes;
  metrics.textCandidates = textCandidates_;
  metrics.readableNodes = static_cast<std::int64_t>(blocks_.size());
  metrics.skippedSubtrees = diagnostics_.excludedSubtrees;
  measureRegions(blocks_, metrics);

  const bool walkGaps = diagnostics_.hasCoverageGaps();
  metrics.bounded = isCaptureLimited({.walkGaps = walkGaps});
  sample.incomplete = walkGaps;
  sample.evidence = ActivityTextEvidence{
      .blocks = std::move(split), .omittedBlocks = 0, .omittedCharacters = 0, .incomplete = walkGaps};
  sample.text =
      ActivityTextBlock::relevantText(ActivityCaptureLimits::maximumObservationTextCharacters, sample.evidence->blocks);

  samplePeak(resident);
  diagnostics_.elapsedMilliseconds = elapsedMilliseconds(start_, end);
  diagnostics_.residentBytesBefore = residentBaseline_;
  diagnostics_.residentBytesPeak = residentPeak_;
  sample.diagnostics = diagnostics_;
  metrics.scanDiagnostics = std::move(diagnostics_);
  return sample;
}

}  // namespace tessaryn
