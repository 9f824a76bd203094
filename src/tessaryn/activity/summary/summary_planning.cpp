#include "tessaryn/activity/summary/summary_planning.hpp"

#include <algorithm>
#include <limits>
#include <map>
#include <set>

#include "tessaryn/activity/evidence/evidence_quality.hpp"
#include "tessaryn/activity/evidence/interaction_line.hpp"
#include "tessaryn/activity/records/observation_prompt.hpp"
#include "tessaryn/activity/records/summary_processing.hpp"
#include "tessaryn/activity/summary/text_state_cache.hpp"
#include "tessaryn/activity/text/capture_excerpt.hpp"
#include "tessaryn/activity/text/sentences.hpp"
#include "tessaryn/foundation/core/checked_number.hpp"
#include "tessaryn/foundation/core/fnv1a.hpp"
#include "tessaryn/foundation/json/activity_wire.hpp"
#include "tessaryn/foundation/text/graphemes.hpp"
#include "tessaryn/foundation/text/regex.hpp"
#include "tessaryn/foundation/text/text_error.hpp"
#include "tessaryn/foundation/text/white_space.hpp"

namespace tessaryn::ActivitySummaryPlanning {
namespace {

constexpr std::size_t repeatedLineCharacters = 24;  // Shorter lines repeat by chance.
constexpr std::size_t leastRemovedLineCharacters = 120;
constexpr std::size_t leastRepeatedRun = 120;
constexpr std::int64_t entrySeparatorCharacters = 2;
constexpr std::int64_t unencodable = std::numeric_limits<std::int64_t>::max();

std::int64_t charactersOf(std::string_view text) { return static_cast<std::int64_t>(characterCount(text)); }

bool hasInteractions(const ActivityObservation& observation) {
  return observation.interactions && !observation.interactions->empty();
}

// --- Continued segments ---

bool isContinued(const ActivitySegment& earlier, const ActivitySegment& segment) {
  if (earlier.id == segment.id || !earlier.isComplete || earlier.rawExpired) return false;
  const bool summarisedHere = earlier.summary && earlier.summary->processing &&
                              earlier.summary->processing->evidenceVersion == summaryEvidenceVersion;
  const double gap = segment.startedAt - earlier.endedAt;
  return summarisedHere && gap >= 0 && gap <= continuationSeconds;
}

void prime(ActivityTextStateCache& cache, const ActivitySegment& segment, const std::vector<ActivitySegment>& history) {
  std::vector<const ActivitySegment*> continued;
  for (const auto& earlier : history) {
    if (isContinued(earlier, segment)) continued.push_back(&earlier);
  }
  std::stable_sort(continued.begin(), continued.end(),
                   [](const ActivitySegment* a, const ActivitySegment* b) { return a->endedAt < b->endedAt; });
  std::vector<const ActivityObservation*> seen;
  for (const ActivitySegment* earlier : continued) {
    for (const auto& observation : earlier->observations) seen.push_back(&observation);
  }
  std::stable_sort(seen.begin(), seen.end(), [](const ActivityObservation* a, const ActivityObservation* b) {
    return a->timestamp < b->timestamp;
  });
  for (const ActivityObservation* observation : seen) cache.select(*observation);
}

// --- Planning one observation ---

class Planner {
 public:
  void plan(const ActivityObservation& observation) {
    if (observation.textEvidence) {
      planEvidence(observation, *observation.textEvidence);
    } else {
      planWindowText(observation);
    }
  }

  ActivityTextStateCache cache;
  std::vector<ActivityObservation> planned;
  std::int64_t repeatedCharacters = 0;
  std::int64_t repeatedObservations = 0;
  std::int64_t submittedCharacters = 0;

 private:
  void planEvidence(const ActivityObservation& observation, const ActivityTextEvidence& evidence) {
    const auto selection = cache.select(observation);
    repeatedCharacters = saturatingAdd(repeatedCharacters, selection.repeatedCharacters);
    if (!evidence.blocks.empty() && selection.indices.empty()) {
      repeatedObservations += 1;
      if (!hasInteractions(observation)) return;
    }

    std::vector<ActivityTextBlock> part;
    std::int64_t cost = 0;
    bool emitted = false;
    for (const std::size_t index : selection.indices) {
      ActivityTextBlock block = evidence.blocks[index];
      block.text = ActivityEvidenceQuality::cleanedBlockText(block, observation.bundleID);
      if (block.text.empty()) continue;
      const std::int64_t blockCost = charactersOf(block.text) + blockOverheadCharacters;
      if (!part.empty() && cost + blockCost > partCharacters) {
        emit(observation, evidence, std::move(part), emitted);
        emitted = true;
        part = {};
        cost = 0;
      }
      part.push_back(std::move(block));
      cost += blockCost;
    }
    if (!part.empty() || !emitted) emit(observation, evidence, std::move(part), emitted);
  }

  void emit(const ActivityObservation& observation, const ActivityTextEvidence& evidence,
            std::vector<ActivityTextBlock> blocks, bool afterFirst) {
    ActivityObservation copy = observation;
    copy.text = ActivityTextBlock::joinedText(blocks);
    copy.textEvidence = ActivityTextEvidence{
        .blocks = std::move(blocks),
        .omittedBlocks = evidence.omittedBlocks,
        .omittedCharacters = evidence.omittedCharacters,
        .incomplete = evidence.incomplete || evidence.omittedBlocks > 0 || evidence.omittedCharacters > 0};
    if (afterFirst) copy.interactions.reset();
    submittedCharacters = saturatingAdd(submittedCharacters, charactersOf(ActivityRecall::interactionLine(copy)));
    planned.push_back(std::move(copy));
  }

  void planWindowText(const ActivityObservation& observation) {
    const std::string window = observation.bundleID + "\n" + observation.windowTitle;
    ActivityObservation work = observation;
    work.text = ActivityEvidenceQuality::cleanedText(observation);
    const std::string workSource = ActivityRecall::interactionLine(work);
    const std::string candidate = ActivityCaptureExcerpt::excerpt(workSource, windowTextCharacters);

    std::string result = candidate;
    if (const auto previous = windowTexts_.find(window); previous != windowTexts_.end() && !observation.text.empty()) {
      result = reducedWindowText(candidate, previous->second);
      const std::int64_t captured = charactersOf(ActivityRecall::interactionLine(observation));
      repeatedCharacters =
          saturatingAdd(repeatedCharacters, std::max<std::int64_t>(0, captured - charactersOf(result)));
    }
    windowTexts_[window] = candidate;

    if (result.empty() && !workSource.empty() && !hasInteractions(observation)) {
      repeatedObservations += 1;
      return;
    }
    ActivityObservation copy = observation;
    copy.text = std::move(result);
    submittedCharacters = saturatingAdd(submittedCharacters, charactersOf(copy.text));
    planned.push_back(std::move(copy));
  }

  std::map<std::string, std::string> windowTexts_;
};

// --- Batching ---

std::int64_t costOf(const ActivityObservation& observation) {
  std::int64_t cost = 0;
  if (observation.textEvidence) {
    const auto blocks = static_cast<std::int64_t>(observation.textEvidence->blocks.size());
    cost = charactersOf(ActivityRecall::interactionLine(observation)) + blockOverheadCharacters * blocks;
  } else {
    cost = charactersOf(observation.text);
  }
  return saturatingAdd(saturatingAdd(cost, charactersOf(promptHeader(observation))), entrySeparatorCharacters);
}

std::int64_t encodedLength(const ActivityObservation& observation) {
  try {
    return static_cast<std::int64_t>(ActivityWire::encode(observation).size());
  } catch (const json::EncodingError&) {
    return unencodable;
  }
}

// The bytes of a segment of one batch: a segment without observations plus each observation's
// own bytes and the commas between them. Dates and IDs are written in fixed widths, so this is the
// size of the segment encoded whole.
std::int64_t emptySegmentLength() {
  static const std::int64_t length = [] {
    ActivitySegment segment;
    segment.id = Uuid::random();
    return static_cast<std::int64_t>(ActivityWire::encode(segment).size());
  }();
  return length;
}

std::vector<std::vector<ActivityObservation>> batched(std::vector<ActivityObservation> planned) {
  std::vector<std::vector<ActivityObservation>> batches;
  std::vector<ActivityObservation> current;
  std::int64_t currentCost = 0;
  std::int64_t currentBytes = emptySegmentLength();
  for (auto& observation : planned) {
    const std::int64_t cost = costOf(observation);
    const std::int64_t bytes = encodedLength(observation);
    const std::int64_t separator = current.empty() ? 0 : 1;
    const std::int64_t trial = saturatingAdd(saturatingAdd(currentBytes, bytes), separator);
    if (!current.empty() && (saturatingAdd(currentCost, cost) > batchCharacters || trial > batchBytes)) {
      batches.push_back(std::move(current));
      current = {};
      currentCost = 0;
      currentBytes = emptySegmentLength();
    }
    currentBytes =
        saturatingAdd(saturatingAdd(currentBytes, bytes), current.empty() ? std::int64_t{0} : std::int64_t{1});
    currentCost = saturatingAdd(currentCost, cost);
    current.push_back(std::move(observation));
  }
  if (!current.empty()) batches.push_back(std::move(current));
  return batches;
}

// --- Key ---

template <class T>
std::string compactJSON(const T& value) {
  try {
    return ActivityWire::encode(value);
  } catch (const json::EncodingError&) {
    return {};
  }
}

std::string keyOf(const ActivitySegment& segment, const std::vector<std::vector<ActivityObservation>>& batches) {
  const std::uint64_t digest = fnv1a64(compactJSON(batches), fnv1a64(compactJSON(segment.observations)));
  return keyPrefix() + lowercaseHex(digest);
}

// --- Window texts ---

struct Characters {
  std::vector<std::string_view> items;
  std::vector<std::size_t> offsets;  ///< Byte offset of each character, and the text's size last.

  explicit Characters(std::string_view text) {
    for (auto it = tessaryn::Characters(text).begin(); it != std::default_sentinel; ++it) {
      items.push_back(*it);
      offsets.push_back(it.offset());
    }
    offsets.push_back(text.size());
  }
};

std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return lines;
    start = end + 1;
  }
}

std::optional<std::string> withoutRepeatedLines(std::string_view current, std::string_view previous) {
  std::set<std::string_view> earlier;
  for (const std::string_view line : linesOf(previous)) {
    if (hasMoreCharactersThan(line, repeatedLineCharacters - 1)) earlier.insert(line);
  }
  std::string kept;
  bool first = true;
  std::size_t removed = 0;
  for (const std::string_view line : linesOf(current)) {
    if (hasMoreCharactersThan(line, repeatedLineCharacters - 1) && earlier.contains(line)) {
      removed += characterCount(line);
      continue;
    }
    if (!first) kept += '\n';
    kept += line;
    first = false;
  }
  if (removed >= leastRemovedLineCharacters && !isBlank(kept)) return kept;
  return std::nullopt;
}

// The start of the sentence of `text` that holds byte `offset`, or the offset itself.
std::size_t sentenceStartAt(const std::vector<ByteRange>& sentences, std::size_t offset) {
  for (const ByteRange& range : sentences) {
    if (range.begin <= offset && offset < range.end) return range.begin;
  }
  return offset;
}

// The end of the sentence of `text` that holds byte `offset`, or `otherwise`. A line separator
// belongs to no sentence, and it may take more than one byte.
std::size_t sentenceEndAt(const std::vector<ByteRange>& sentences, std::size_t offset, std::size_t otherwise) {
  for (const ByteRange& range : sentences) {
    if (range.begin <= offset && offset < range.end) return range.end;
  }
  return otherwise;
}

std::string withoutRepeatedEdges(std::string_view current, std::string_view previous) {
  const Characters now(current);
  const Characters before(previous);
  const std::size_t shortest = std::min(now.items.size(), before.items.size());
  std::size_t lead = 0;
  while (lead < shortest && now.items[lead] == before.items[lead]) lead += 1;
  const std::size_t counted = lead >= leastRepeatedRun ? lead : 0;

  std::size_t trail = 0;
  while (trail < now.items.size() - counted && trail < before.items.size() - counted &&
         now.items[now.items.size() - 1 - trail] == before.items[before.items.size() - 1 - trail]) {
    trail += 1;
  }
  const std::vector<ByteRange> sentences = ActivityFactualChecks::sentenceRanges(current);
  std::size_t middleBegin = 0;
  if (counted > 0) {
    middleBegin = now.offsets[counted];
    if (counted < now.items.size()) middleBegin = sentenceStartAt(sentences, middleBegin);
  }
  std::size_t middleEnd = current.size();
  if (trail >= leastRepeatedRun) {
    const std::size_t runStart = now.items.size() - trail;
    middleEnd = now.offsets[runStart];
    if (runStart > 0)
      middleEnd = std::min(current.size(), sentenceEndAt(sentences, now.offsets[runStart - 1], middleEnd));
  }
  if (middleEnd <= middleBegin) return std::string(current);
  const std::string_view middle = trimmed(current.substr(middleBegin, middleEnd - middleBegin));
  return middle.empty() ? std::string(current) : std::string(middle);
}

}  // namespace

std::string keyPrefix() { return "activity-summary-v" + std::to_string(summaryEvidenceVersion) + "-"; }

ActivitySummaryPlan plan(const ActivitySegment& segment, const std::vector<ActivitySegment>& history) {
  Planner planner;
  prime(planner.cache, segment, history);
  for (const auto& observation : segment.observations) planner.plan(observation);

  ActivitySummaryPlan plan;
  plan.batches = batched(std::move(planner.planned));
  plan.repeatedCharacters = planner.repeatedCharacters;
  plan.repeatedObservations = planner.repeatedObservations;
  plan.submittedCharacters = planner.submittedCharacters;
  plan.references = references(segment.observations);
  plan.referenceCount = static_cast<std::int64_t>(plan.references.size());
  if (plan.references.size() > ActivitySummaryPlan::maximumReferences) {
    const auto tail = plan.references.end() - static_cast<std::ptrdiff_t>(keptReferences);
    std::vector<std::string> kept(plan.references.begin(), plan.references.begin() + keptReferences);
    kept.insert(kept.end(), tail, plan.references.end());
    plan.references = std::move(kept);
  }
  plan.key = keyOf(segment, plan.batches);
  return plan;
}

std::vector<std::string> references(const std::vector<ActivityObservation>& observations) {
  static const std::optional<Regex> issueKey = []() -> std::optional<Regex> {
    try {
      return Regex(R"((?<![A-Za-z0-9_])[A-Z][A-Z0-9]{1,15}-[0-9]{1,10}(?![A-Za-z0-9_]))");
    } catch (const RegexPatternError&) {
      return std::nullopt;
    }
  }();
  if (!issueKey) return {};
  std::vector<std::string> found;
  std::set<std::string> seen;
  for (const auto& observation : observations) {
    if (observation.mainTextCharacters == 0) continue;
    const std::string text = ActivityEvidenceQuality::cleanedText(observation);
    for (const auto& match : issueKey->allMatches(text)) {
      std::string key(match.text());
      if (seen.insert(key).second) found.push_back(std::move(key));
    }
  }
  return found;
}

std::string reducedWindowText(std::string_view current, std::string_view previous) {
  if (current == previous) return {};
  if (auto reduced = withoutRepeatedLines(current, previous)) return std::move(*reduced);
  return withoutRepeatedEdges(current, previous);
}

}  // namespace tessaryn::ActivitySummaryPlanning
