#include "tessaryn/capture/capture_benchmark.hpp"

#include <algorithm>
#include <string>

#include "tessaryn/activity/records/capture_findings.hpp"
#include "tessaryn/activity/records/observation.hpp"
#include "tessaryn/activity/records/recorder_event.hpp"
#include "tessaryn/activity/scan/capture_partition.hpp"
#include "tessaryn/activity/scan/visible_text_scan.hpp"
#include "tessaryn/capture/event_writer.hpp"
#include "tessaryn/foundation/core/clock.hpp"
#include "tessaryn/foundation/core/deadline.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/core/uuid.hpp"
#include "tessaryn/foundation/os/resident_memory.hpp"
#include "tessaryn/foundation/text/graphemes.hpp"

namespace tessaryn {
namespace {

using Node = std::int64_t;

constexpr std::int64_t valuesPerGroup = 100;
// Every tenth value has accents and an emoji, so that characters, UTF-16 units and bytes differ;
// every hundredth is a long passage that the partition must cut into pieces.
constexpr std::int64_t accentedEvery = 10;
constexpr std::int64_t longEvery = 100;
constexpr std::size_t longSentences = 30;

std::string valueText(std::int64_t index) {
  const std::string number = std::to_string(index);
  if (index % longEvery == longEvery - 1) {
    std::string passage;
    for (std::size_t sentence = 0; sentence < longSentences; ++sentence) {
      if (!passage.empty()) passage += ' ';
      passage += "Passage " + number + " sentence " + std::to_string(sentence) +
                 " records that the review finished, the notes were filed and the next step was agreed.";
    }
    return passage;
  }
  if (index % accentedEvery == 0) {
    return "Étape " + number + " : le café est prêt 😀 et l'équipe a validé la préparation de la version.";
  }
  return "Step " + number + ": the release build passed after the cache was cleared, and the team agreed to ship.";
}

// A window whose main content holds the values in groups of 100. Nodes are numbers: 0 is the
// root, 1 to the number of groups are the groups, and the values follow in order.
class SyntheticWindow {
 public:
  explicit SyntheticWindow(std::int64_t values)
      : groups_((values + valuesPerGroup - 1) / valuesPerGroup), count_(values) {
    for (std::int64_t index = 0; index < values; ++index) values_.push_back(valueText(index));
  }

  const std::vector<std::string>& values() const { return values_; }

  ActivityScanCallbacks<Node, Node> callbacks() const {
    ActivityScanCallbacks<Node, Node> callbacks;
    callbacks.identity = [](Node node) { return node; };
    callbacks.inspect = [this](Node node) { return inspect(node); };
    callbacks.childPage = [this](Node node, std::int64_t offset, std::int64_t size) {
      return childPage(node, offset, size);
    };
    callbacks.readText = [this](Node node) -> std::optional<std::string> {
      if (!isValue(node)) return std::nullopt;
      return values_[static_cast<std::size_t>(node - 1 - groups_)];
    };
    callbacks.residentMemory = residentMemoryBytes;
    return callbacks;
  }

 private:
  bool isValue(Node node) const { return node > groups_; }

  ActivityTextNodeInfo inspect(Node node) const {
    ActivityTextNodeInfo info;
    info.role = isValue(node) ? ActivityRole::staticText : ActivityRole::group;
    info.region = node == 0 ? ActivityContentRegion::main : ActivityContentRegion::unknown;
    return info;
  }

  ActivityTextChildrenPage<Node> childPage(Node node, std::int64_t offset, std::int64_t size) const {
    ActivityTextChildrenPage<Node> page;
    if (isValue(node)) return page;
    const Node first = node == 0 ? 1 : 1 + groups_ + (node - 1) * valuesPerGroup;
    const std::int64_t children = node == 0 ? groups_ : std::min(valuesPerGroup, count_ - (node - 1) * valuesPerGroup);
    const std::int64_t end = std::min(children, offset + size);
    for (std::int64_t at = offset; at < end; ++at) page.nodes.push_back(first + at);
    if (end < children) page.nextOffset = end;
    return page;
  }

  std::int64_t groups_;
  std::int64_t count_;
  std::vector<std::string> values_;
};

double millisecondsSince(double start) { return (monotonicSeconds() - start) * 1000; }

ActivityObservation observationOf(const ActivityTextSample& sample) {
  ActivityObservation observation =
      ActivityObservation::make(Uuid::random(), systemClock().now(), "org.example.synthetic-editor", "Synthetic Editor",
                                "Synthetic capture", sample.text,
                                {.captureMethod = ActivityCaptureMethod::accessibility,
                                 .mainTextCharacters = sample.metrics.mainTextCharacters,
                                 .navigationTextCharacters = sample.metrics.navigationTextCharacters,
                                 .captureLimited = isCaptureLimited({.walkGaps = sample.incomplete}),
                                 .substantiveTextCharacters = sample.metrics.substantiveTextCharacters,
                                 .navigationHeavy = sample.metrics.navigationHeavy});
  observation.textEvidence = sample.evidence;
  observation.captureDiagnostics = sample.diagnostics;
  return observation;
}

bool preservesText(const std::vector<ActivityObservation>& parts, const std::vector<std::string>& values) {
  std::vector<ActivityTextBlock> blocks;
  for (const ActivityObservation& part : parts) {
    if (!part.textEvidence) return false;
    blocks.insert(blocks.end(), part.textEvidence->blocks.begin(), part.textEvidence->blocks.end());
  }
  std::string expected;
  for (const std::string& value : values) {
    if (!expected.empty()) expected += '\n';
    expected += value;
  }
  return ActivityTextBlock::joinedText(blocks) == expected;
}

std::int64_t charactersOf(const std::vector<std::string>& values) {
  std::int64_t characters = 0;
  for (const std::string& value : values) characters += static_cast<std::int64_t>(characterCount(value));
  return characters;
}

}  // namespace

ActivityCaptureBenchmark::Measurement ActivityCaptureBenchmark::measure(std::int64_t values) {
  const SyntheticWindow window(values);
  Measurement measurement;
  measurement.visibleValues = values;
  measurement.characters = charactersOf(window.values());

  const double scanStart = monotonicSeconds();
  const ActivityTextSample sample = ActivityTextCollector::scan<Node, Node>(0, {}, window.callbacks());
  measurement.scanMilliseconds = millisecondsSince(scanStart);
  if (!sample.diagnostics) throw TessarynError::configuration("The synthetic capture gave no scan diagnostics.");
  measurement.scanDiagnostics = *sample.diagnostics;

  const double partitionStart = monotonicSeconds();
  const std::vector<ActivityObservation> parts = ActivityCapturePartition::partition(observationOf(sample));
  for (const ActivityObservation& part : parts) {
    measurement.encodedBytes +=
        static_cast<std::int64_t>(ActivityEventLines::encode(ActivityRecorderEvent::withObservation(part)).size());
  }
  measurement.partitionMilliseconds = millisecondsSince(partitionStart);
  measurement.parts = static_cast<std::int64_t>(parts.size());
  measurement.residentBytesAfterPartition = residentMemoryBytes();
  measurement.exactTextPreserved = preservesText(parts, window.values());
  return measurement;
}

std::vector<ActivityCaptureBenchmark::Measurement> ActivityCaptureBenchmark::run() {
  std::vector<Measurement> measurements;
  for (const std::int64_t values : windowSizes) measurements.push_back(measure(values));
  return measurements;
}

}  // namespace tessaryn
