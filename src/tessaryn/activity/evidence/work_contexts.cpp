#include "tessaryn/activity/evidence/work_contexts.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <string>

#include "tessaryn/activity/evidence/document_attribution.hpp"
#include "tessaryn/activity/text/useful_statement.hpp"
#include "tessaryn/foundation/core/one_of.hpp"
#include "tessaryn/foundation/text/case_mapping.hpp"
#include "tessaryn/foundation/text/graphemes.hpp"
#include "tessaryn/foundation/text/unicode_properties.hpp"
#include "tessaryn/foundation/text/utf8.hpp"
#include "tessaryn/foundation/text/white_space.hpp"
#include "tessaryn/foundation/text/words.hpp"

namespace tessaryn::ActivityWorkContexts {
namespace {

constexpr std::size_t fewestCharacters = 20;
constexpr std::size_t mostCharacters = 900;

constexpr auto danglingWords =
    std::to_array<std::string_view>({"and", "or", "with", "to", "of", "for", "the", "a", "an", "that", "which"});
constexpr auto describedObjects = std::to_array<std::string_view>({"the", "a", "an", "this", "that", "it", "us"});
constexpr auto requestPrefixes = std::to_array<std::string_view>(
    {"lets ", "let's ", "let’s ", "please ", "can you ", "could you ", "i want to ", "i'd like to ", "i’d like to "});
constexpr auto questionPrefixes = std::to_array<std::string_view>(
    {"what ", "why ", "how ", "when ", "where ", "which ", "should ", "would ", "does ", "is ", "are ", "for the "});
// Signs of a code block, a cut-off text or prompt scaffolding.
constexpr auto scaffolding = std::to_array<std::string_view>({"```", "…", "<system", "<instructions"});

template <std::size_t count>
bool startsWithOneOf(std::string_view text, const std::array<std::string_view, count>& prefixes) {
  return std::any_of(prefixes.begin(), prefixes.end(),
                     [&](std::string_view prefix) { return text.starts_with(prefix); });
}

bool isScaffolding(std::string_view text) {
  if (text.ends_with("...")) return true;
  return std::any_of(scaffolding.begin(), scaffolding.end(),
                     [&](std::string_view sign) { return text.find(sign) != std::string_view::npos; });
}

// The evidence of a complete, unlimited capture, or nothing.
const ActivityTextEvidence* usableEvidence(const ActivityObservation& observation) {
  const auto& evidence = observation.textEvidence;
  if (!evidence || evidence->incomplete || evidence->blocks.empty()) return nullptr;
  if (observation.captureLimited.value_or(false) || observation.visibleRangeUnavailable.value_or(false)) return nullptr;
  return &*evidence;
}

bool isUsableBlock(const ActivityTextBlock& block) {
  return block.source == ActivityCaptureMethod::accessibility && block.region == ActivityContentRegion::main &&
         !block.fragment;
}

// The lines of a block, empty ones included: every line break ends a line, so a carriage return
// before a line feed leaves an empty line between them.
std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t offset = 0; offset < text.size();) {
    const DecodedCodePoint decoded = decodeCodePoint(text, offset);
    if (isNewline(decoded.value)) {
      lines.push_back(text.substr(start, offset - start));
      start = offset + decoded.length;
    }
    offset += decoded.length;
  }
  lines.push_back(text.substr(start));
  return lines;
}

template <class Id>
void addKeepingLast(std::vector<Id>& ids, const Id& id, std::size_t maximum) {
  std::map<std::string, Id> byText;
  for (const Id& existing : ids) byText.emplace(existing.text(), existing);
  byText.emplace(id.text(), id);
  std::vector<Id> sorted;
  sorted.reserve(byText.size());
  for (const auto& [text, value] : byText) sorted.push_back(value);
  if (sorted.size() > maximum) sorted.erase(sorted.begin(), sorted.end() - static_cast<std::ptrdiff_t>(maximum));
  ids = std::move(sorted);
}

std::vector<std::string> discoveryReferences(const ActivityObservation& observation,
                                             const std::vector<std::string>& attributed) {
  std::vector<std::string> ids;
  for (const std::string& id : observation.sourceReferenceIDs()) {
    if (ids.size() == ActivityWorkContext::maximumReferenceIDs) break;
    if (std::find(attributed.begin(), attributed.end(), id) == attributed.end()) ids.push_back(id);
  }
  return ids;
}

ActivityWorkContext created(const ActivityObservation& observation, const ActivityTextBlock& block,
                            std::size_t lineNumber, std::string_view line, ActivityWorkRole role) {
  const auto source = ActivityDocumentAttribution::source(line, std::vector<Uuid>{block.id}, {&observation});
  return {.id = block.id.text() + "-" + std::to_string(lineNumber),
          .text = std::string(line),
          .role = role,
          .subject = source.subject,
          .observedAt = observation.timestamp,
          .lastObservedAt = observation.timestamp,
          .appID = observation.bundleID,
          .documentID = source.documentID,
          .observationIDs = {observation.id},
          .blockIDs = {block.id},
          .sourceReferenceIDs = source.sourceReferenceIDs,
          .discoveryReferenceIDs = discoveryReferences(observation, source.sourceReferenceIDs)};
}

}  // namespace

std::optional<ActivityWorkRole> visibleRequestRole(std::string_view text) {
  if (!hasMoreCharactersThan(text, fewestCharacters - 1) || hasMoreCharactersThan(text, mostCharacters)) {
    return std::nullopt;
  }
  if (isScaffolding(text) || !ActivityRecall::isUsefulStatement(text)) return std::nullopt;
  const std::string lower = lowercased(text);
  const auto words = wordsOf(lower, isAlphanumeric);
  if (words.empty() || isOneOf(words.back(), danglingWords)) return std::nullopt;
  if (words.size() >= 2 && words[0] == "lets" && isOneOf(words[1], describedObjects)) return std::nullopt;
  if (startsWithOneOf(lower, requestPrefixes)) return ActivityWorkRole::request;
  if (text.ends_with('?') && startsWithOneOf(lower, questionPrefixes)) return ActivityWorkRole::question;
  return std::nullopt;
}

std::vector<ActivityWorkContext> contexts(const std::vector<ActivityObservation>& observations) {
  std::vector<ActivityWorkContext> result;
  std::map<std::string, std::size_t> byKey;
  for (const auto& observation : observations) {
    const ActivityTextEvidence* evidence = usableEvidence(observation);
    if (!evidence) continue;
    for (const auto& block : evidence->blocks) {
      if (!isUsableBlock(block)) continue;
      const auto lines = linesOf(block.text);
      for (std::size_t number = 0; number < lines.size(); ++number) {
        const std::string_view line = trimmed(lines[number]);
        const auto role = visibleRequestRole(line);
        if (!role) continue;
        const std::string key = observation.bundleID + "\n" + observation.windowID.value_or("") + "\n" +
                                (block.documentContext ? block.documentContext->id : "") + "\n" + std::string(line);
        if (const auto found = byKey.find(key); found != byKey.end()) {
          ActivityWorkContext& context = result[found->second];
          context.lastObservedAt = std::max(context.lastObservedAt, observation.timestamp);
          addKeepingLast(context.observationIDs, observation.id, ActivityWorkContext::maximumObservationIDs);
          addKeepingLast(context.blockIDs, block.id, ActivityWorkContext::maximumBlockIDs);
          continue;
        }
        if (result.size() >= ActivityWorkContext::maximumPerSummary) continue;
        byKey.emplace(key, result.size());
        result.push_back(created(observation, block, number, line, *role));
      }
    }
  }
  return result;
}

}  // namespace tessaryn::ActivityWorkContexts
