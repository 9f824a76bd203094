#include "tessaryn/activity/synthesis/memory_finishing.hpp"

#include <algorithm>
#include <optional>

#include "tessaryn/activity/diary/memory.hpp"
#include "tessaryn/activity/diary/memory_support.hpp"
#include "tessaryn/activity/diary/model_text_rule.hpp"
#include "tessaryn/activity/synthesis/packet_reference.hpp"
#include "tessaryn/foundation/text/graphemes.hpp"
#include "tessaryn/foundation/text/regex.hpp"
#include "tessaryn/foundation/text/text_error.hpp"
#include "tessaryn/foundation/text/white_space.hpp"

namespace tessaryn::ActivityMemorySynthesis {
namespace {

constexpr std::string_view linkReplacement = "[link]";
constexpr std::string_view fallbackTitle = "Activity account";

// An address runs to the first space, angle bracket, quote or closing bracket, less the
// punctuation that ends its sentence. Written as "extend lazily while the rest is not only closing
// punctuation", the test rescans the rest at every step and runs out of steps on a long run of dots;
// "take a mark only when a letter follows the marks" finds the same end in one pass.
const std::vector<Regex>& linkPatterns() {
  static const std::vector<Regex> patterns = {
      Regex(R"((?i)\b(?:https?|file):(?://)?(?:[^\s<>"')\].,;:!?]|[.,;:!?]++(?=[^\s<>"')\].,;:!?]))*+)"),
      Regex(R"((?i)\bwww\.(?:[^\s<>"')\].,;:!?]|[.,;:!?]++(?=[^\s<>"')\].,;:!?]))*+)"),
  };
  return patterns;
}

// The second pattern's repetition is possessive: written plainly, a run of references without a
// closing bracket makes it try every way of splitting the run, which takes seconds on a line.
const std::vector<Regex>& citationPatterns() {
  static const std::vector<Regex> patterns = {
      Regex(R"(\s*[\[(]\s*E\d+(?:\s*[,;]\s*E\d+)*\s*[\])])"),
      Regex(R"(\s*\[\s*(?:E\d+\s*+,?\s*+)+\])"),
  };
  return patterns;
}

std::string singledSpaces(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t index = 0; index < text.size(); ++index) {
    result.push_back(text[index]);
    if (text[index] == ' ' && index + 1 < text.size() && text[index + 1] == ' ') ++index;
  }
  return result;
}

struct Finishing {
  std::span<const Node> nodes;
  const ActivityDiaryCandidatesByID& candidates;
  std::int64_t& droppedItems;
};

std::optional<ActivityMemoryItem> finishedItem(const ActivityMemoryItem& item, const Finishing& finishing) {
  auto ids = resolvedFactIDs(item.factIDs, finishing.nodes);
  auto text = cleanedText(item.text);
  const bool kept = ActivityMemory::checkedText(text, ActivityMemory::maximumItemCharacters) && !ids.empty() &&
                    ids.size() <= ActivityMemory::maximumItemFactIDs && isSupported(text, ids, finishing.candidates);
  if (!kept) {
    finishing.droppedItems += 1;
    return std::nullopt;
  }
  return ActivityMemoryItem{std::move(text), std::move(ids)};
}

std::vector<ActivityMemoryItem> finishedItems(const std::vector<ActivityMemoryItem>& items, std::size_t lookedAt,
                                              const Finishing& finishing) {
  std::vector<ActivityMemoryItem> kept;
  for (std::size_t index = 0; index < std::min(items.size(), lookedAt); ++index) {
    if (auto item = finishedItem(items[index], finishing)) kept.push_back(std::move(*item));
  }
  return kept;
}

// The heading is kept as the model wrote it: it names a topic and cites nothing.
std::vector<ActivityMemorySection> finishedSections(const std::vector<ActivityMemorySection>& sections,
                                                    const Finishing& finishing) {
  std::vector<ActivityMemorySection> kept;
  for (std::size_t index = 0; index < std::min(sections.size(), ActivityMemory::maximumSections); ++index) {
    const auto& section = sections[index];
    auto items = finishedItems(section.items, ActivityMemory::maximumSectionItems, finishing);
    if (items.empty() || !ActivityMemory::checkedText(section.heading, ActivityMemory::maximumHeadingCharacters)) {
      continue;
    }
    kept.push_back({section.heading, std::move(items)});
  }
  return kept;
}

// An entity that points at more evidence than a memory may cite is dropped like an item.
std::vector<ActivityMemoryEntity> finishedEntities(const std::vector<ActivityMemoryEntity>& entities,
                                                   const Finishing& finishing) {
  std::vector<ActivityMemoryEntity> kept;
  for (std::size_t index = 0; index < std::min(entities.size(), ActivityMemory::maximumEntities); ++index) {
    const auto& entity = entities[index];
    auto name = cleanedText(entity.name);
    auto meaning = cleanedText(entity.meaning);
    auto ids = resolvedFactIDs(entity.factIDs, finishing.nodes);
    if (!ActivityMemory::checkedText(name, ActivityMemory::maximumEntityNameCharacters) ||
        !ActivityMemory::checkedText(meaning, ActivityMemory::maximumEntityMeaningCharacters) ||
        ids.size() > ActivityMemory::maximumEntityFactIDs) {
      finishing.droppedItems += 1;
      continue;
    }
    kept.push_back({std::move(name), std::move(meaning), std::move(ids)});
  }
  return kept;
}

// Drops each colon that would make what comes before it an address scheme, also where dropping
// one colon exposes the next ("file::").
std::string withoutSchemeColons(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (const char character : text) {
    const bool endsWithScheme = result.ends_with("http") || result.ends_with("https") || result.ends_with("file");
    if (character == ':' && endsWithScheme) continue;
    result.push_back(character);
  }
  return result;
}

std::string withoutHttp(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t index = 0; index < text.size();) {
    if (text.substr(index, 4) == "http") {
      index += 4;
      continue;
    }
    result.push_back(text[index]);
    ++index;
  }
  return result;
}

std::string withoutForbiddenControls(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (const char character : text) {
    if (!isForbiddenControl(character)) result.push_back(character);
  }
  return result;
}

// A description or summary is needed whatever the model wrote, so one that fails keeps what the
// text rule allows: "http" goes, then control characters, then the colon of any scheme left.
std::string fallbackText(const std::string& cleaned, std::int64_t limit) {
  if (ActivityMemory::checkedText(cleaned, limit)) return cleaned;
  const std::string stripped = withoutSchemeColons(withoutForbiddenControls(withoutHttp(cleaned)));
  return std::string(characterPrefix(stripped, static_cast<std::size_t>(limit)));
}

std::optional<std::string> finishedPriorContext(const std::optional<std::string>& priorContext) {
  if (!priorContext) return std::nullopt;
  auto cleaned = cleanedText(*priorContext);
  if (!ActivityMemory::checkedText(cleaned, ActivityMemory::maximumPriorContextCharacters)) return std::nullopt;
  return cleaned;
}

std::string finishedTitle(const std::string& title) {
  auto cleaned = cleanedText(title);
  if (!ActivityMemory::checkedText(cleaned, ActivityMemory::maximumTitleCharacters)) return std::string(fallbackTitle);
  return cleaned;
}

}  // namespace

std::string replacingLinks(std::string_view text) {
  std::string result(text);
  for (const auto& pattern : linkPatterns()) result = pattern.replaceAll(result, linkReplacement);
  return result;
}

std::string strippingCitations(std::string_view text) {
  std::string result(text);
  for (const auto& pattern : citationPatterns()) result = pattern.replaceAll(result, "");
  const std::string singled = singledSpaces(result);
  return std::string(trimmed(singled));
}

std::string cleanedText(std::string_view text) {
  try {
    return strippingCitations(replacingLinks(text));
  } catch (const RegexMatchError&) {
    return {};
  }
}

std::vector<std::string> resolvedFactIDs(const std::vector<std::string>& references, std::span<const Node> nodes) {
  std::vector<std::size_t> positions;
  for (const auto& reference : references) {
    if (const auto position = packetReferencePosition(reference, nodes.size())) positions.push_back(*position);
  }
  std::sort(positions.begin(), positions.end());
  positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
  std::vector<std::string> ids;
  for (const std::size_t position : positions) {
    ids.insert(ids.end(), nodes[position].factIDs.begin(), nodes[position].factIDs.end());
  }
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

ActivityMemoryDraft finishDraft(const ActivityMemoryDraft& draft, std::span<const Node> nodes,
                                const ActivityDiaryCandidatesByID& candidates, std::int64_t& droppedItems) {
  const Finishing finishing{nodes, candidates, droppedItems};
  ActivityMemoryDraft finished;
  finished.title = finishedTitle(draft.title);
  finished.description = fallbackText(cleanedText(draft.description), ActivityMemory::maximumDescriptionCharacters);
  finished.summary = fallbackText(cleanedText(draft.summary), ActivityMemory::maximumSummaryCharacters);
  finished.priorContext = finishedPriorContext(draft.priorContext);
  finished.sections = finishedSections(draft.sections, finishing);
  finished.openItems = finishedItems(draft.openItems, ActivityMemory::maximumOpenItems, finishing);
  finished.entities = finishedEntities(draft.entities, finishing);
  return finished;
}

}  // namespace tessaryn::ActivityMemorySynthesis
