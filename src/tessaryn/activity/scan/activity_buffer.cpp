#include "tessaryn/activity/scan/activity_buffer.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include "tessaryn/activity/blocks/capture_limits.hpp"
#include "tessaryn/foundation/core/checked_number.hpp"
#include "tessaryn/foundation/json/activity_wire.hpp"
#include "tessaryn/foundation/json/tessaryn_json.hpp"
#include "tessaryn/foundation/text/graphemes.hpp"

namespace tessaryn {
namespace {

// The close reason with the longest name: a stored segment never grows past this once it is closed.
constexpr ActivitySegmentCloseReason longestCloseReason = ActivitySegmentCloseReason::observationLimit;

enum class Form { wire, stored };

constexpr std::int64_t unencodable = std::numeric_limits<std::int64_t>::max();

// A segment that cannot be encoded measures as the largest integer, so that it passes every bound.
std::int64_t encodedSize(const ActivitySegment& segment, Form form) {
  try {
    const std::string text = form == Form::wire ? ActivityWire::encode(segment) : TessarynJSON::encode(segment);
    return static_cast<std::int64_t>(text.size());
  } catch (const json::EncodingError&) {
    return unencodable;
  }
}

// The segment as it would be stored once closed: complete, with the longest close reason.
ActivitySegment closedForStorage(ActivitySegment segment) {
  segment.isComplete = true;
  segment.closeReason = longestCloseReason;
  return segment;
}

// A segment's encoded size is that of the segment without observations, plus each observation's
// share, plus one separator between neighbours. A share and the separator are differences of
// encodings of one fixed shell, so the sum is exact for either form without encoding the growing
// list again.
const ActivitySegment& measuringShell(Form form) {
  static const ActivitySegment wire = ActivitySegment{};
  static const ActivitySegment stored = closedForStorage(ActivitySegment{});
  return form == Form::wire ? wire : stored;
}

std::int64_t shareOf(const ActivityObservation& observation, Form form) {
  ActivitySegment holding = measuringShell(form);
  holding.observations.push_back(observation);
  const std::int64_t size = encodedSize(holding, form);
  return size == unencodable ? unencodable : size - encodedSize(measuringShell(form), form);
}

std::int64_t separatorOf(Form form) {
  const ActivityObservation any;
  ActivitySegment pair = measuringShell(form);
  pair.observations = {any, any};
  return encodedSize(pair, form) - 2 * shareOf(any, form) - encodedSize(measuringShell(form), form);
}

std::int64_t separator(Form form) {
  static const std::int64_t wire = separatorOf(Form::wire);
  static const std::int64_t stored = separatorOf(Form::stored);
  return form == Form::wire ? wire : stored;
}

std::int64_t textMeasureOf(const ActivityObservation& observation) {
  const auto title = static_cast<std::int64_t>(characterCount(observation.windowTitle));
  return saturatingAdd(saturatingAdd(observation.capturedCharacters(), title),
                       ActivityBuffer::observationTextAllowance);
}

bool carriesSourceReferences(const ActivityObservation& observation) {
  return observation.sourceReferences && !observation.sourceReferences->empty();
}

// The trial segment of the pending observations and the new one, without its observations: its
// period is that of all of them.
ActivitySegment trialShell(const std::vector<ActivityObservation>& pending, const ActivityObservation& next) {
  ActivitySegment shell;
  shell.id = Uuid::random();
  shell.startedAt = next.timestamp;
  shell.endedAt = next.timestamp;
  for (const auto& observation : pending) {
    shell.startedAt = std::min(shell.startedAt, observation.timestamp);
    shell.endedAt = std::max(shell.endedAt, observation.timestamp);
  }
  return shell;
}

}  // namespace

std::optional<ActivitySegment> ActivityBuffer::append(ActivityObservation observation) {
  std::string signature = observation.signature();
  if (!observation.textEvidence && lastSignature == signature) return std::nullopt;

  refreshMeasures();
  const Measure measure{.observationID = observation.id,
                        .textMeasure = textMeasureOf(observation),
                        .wireBytes = shareOf(observation, Form::wire),
                        .storedBytes = shareOf(observation, Form::stored)};
  std::optional<ActivitySegment> closed;
  if (!pending.empty()) {
    if (const auto reason = closeReasonBefore(observation, measure)) closed = flush(*reason);
  }
  pending.push_back(std::move(observation));
  measures_.push_back(measure);
  lastSignature = std::move(signature);
  return closed;
}

std::optional<ActivitySegmentCloseReason> ActivityBuffer::closeReasonBefore(const ActivityObservation& observation,
                                                                            const Measure& measure) {
  const ActivitySegment shell = trialShell(pending, observation);
  if (shell.endedAt - shell.startedAt >= maximumSegmentSeconds) return ActivitySegmentCloseReason::duration;
  if (static_cast<std::int64_t>(pending.size()) >= ActivityCaptureLimits::maximumSegmentObservations) {
    return ActivitySegmentCloseReason::observationLimit;
  }

  std::int64_t text = measure.textMeasure;
  std::int64_t wire = saturatingAdd(encodedSize(shell, Form::wire), measure.wireBytes);
  std::int64_t stored = saturatingAdd(encodedSize(closedForStorage(shell), Form::stored), measure.storedBytes);
  bool sourceBearing = carriesSourceReferences(observation);
  for (std::size_t index = 0; index < pending.size(); ++index) {
    text = saturatingAdd(text, measures_[index].textMeasure);
    wire = saturatingAdd(wire, saturatingAdd(measures_[index].wireBytes, separator(Form::wire)));
    stored = saturatingAdd(stored, saturatingAdd(measures_[index].storedBytes, separator(Form::stored)));
    sourceBearing = sourceBearing || carriesSourceReferences(pending[index]);
  }
  if (text > ActivityCaptureLimits::maximumSegmentTextCharacters) return ActivitySegmentCloseReason::textLimit;

  const std::int64_t wireBound =
      sourceBearing ? maximumSourceBearingSegmentBytes : ActivityCaptureLimits::maximumSegmentBytes;
  // A segment within the wire budget can still be too large for the store, and would be lost there.
  if (wire > wireBound || stored > maximumStoredSegmentBytes) return ActivitySegmentCloseReason::byteLimit;
  return std::nullopt;
}

void ActivityBuffer::refreshMeasures() {
  const bool current = std::equal(
      pending.begin(), pending.end(), measures_.begin(), measures_.end(),
      [](const auto& observation, const Measure& measure) { return observation.id == measure.observationID; });
  if (current) return;
  measures_.clear();
  for (const auto& observation : pending) {
    measures_.push_back({.observationID = observation.id,
                         .textMeasure = textMeasureOf(observation),
                         .wireBytes = shareOf(observation, Form::wire),
                         .storedBytes = shareOf(observation, Form::stored)});
  }
}

std::optional<ActivitySegment> ActivityBuffer::flush(ActivitySegmentCloseReason reason) {
  if (pending.empty()) return std::nullopt;
  ActivitySegment segment = ActivitySegment::make(segmentID, std::move(pending));
  segment.isComplete = true;
  segment.closeReason = reason;
  pending.clear();
  measures_.clear();
  lastSignature.reset();
  segmentID = Uuid::random();
  return segment;
}

std::optional<ActivitySegment> ActivityBuffer::pendingSegment() const {
  if (pending.empty()) return std::nullopt;
  return ActivitySegment::make(segmentID, pending);
}

}  // namespace tessaryn
