#include "tessaryn/activity/diary/memory.hpp"

#include <algorithm>

#include "tessaryn/activity/diary/diary_candidate.hpp"
#include "tessaryn/activity/diary/memory_support.hpp"
#include "tessaryn/activity/diary/model_text_rule.hpp"
#include "tessaryn/activity/records/processing_failure.hpp"
#include "tessaryn/activity/text/display_text.hpp"
#include "tessaryn/foundation/text/graphemes.hpp"
#include "tessaryn/foundation/text/white_space.hpp"

namespace tessaryn {
namespace {

using KnownIDs = std::set<std::string, std::less<>>;

bool isCount(std::int64_t count) { return count >= 0 && count <= ActivityMemory::maximumCount; }

bool allKnownAndAscending(const std::vector<std::string>& ids, const KnownIDs& known) {
  return std::is_sorted(ids.begin(), ids.end()) &&
         std::all_of(ids.begin(), ids.end(), [&](const std::string& id) { return known.contains(id); });
}

bool isValidItem(const ActivityMemoryItem& item, const KnownIDs& known) {
  const auto& ids = item.factIDs;
  return ActivityMemory::checkedText(item.text, ActivityMemory::maximumItemCharacters) && !ids.empty() &&
         ids.size() <= ActivityMemory::maximumItemFactIDs && allKnownAndAscending(ids, known) &&
         std::adjacent_find(ids.begin(), ids.end()) == ids.end();
}

bool isValidSection(const ActivityMemorySection& section, const KnownIDs& known) {
  return ActivityMemory::checkedText(section.heading, ActivityMemory::maximumHeadingCharacters) &&
         !section.items.empty() && section.items.size() <= ActivityMemory::maximumSectionItems &&
         std::all_of(section.items.begin(), section.items.end(),
                     [&](const auto& item) { return isValidItem(item, known); });
}

// Repeated IDs in an entity are not refused: an entity only points at where it was seen.
bool isValidEntity(const ActivityMemoryEntity& entity, const KnownIDs& known) {
  return ActivityMemory::checkedText(entity.name, ActivityMemory::maximumEntityNameCharacters) &&
         ActivityMemory::checkedText(entity.meaning, ActivityMemory::maximumEntityMeaningCharacters) &&
         entity.factIDs.size() <= ActivityMemory::maximumEntityFactIDs && allKnownAndAscending(entity.factIDs, known);
}

bool hasValidTexts(const ActivityMemory& memory) {
  return ActivityMemory::checkedText(memory.title, ActivityMemory::maximumTitleCharacters) &&
         ActivityMemory::checkedText(memory.description, ActivityMemory::maximumDescriptionCharacters) &&
         ActivityMemory::checkedText(memory.summary, ActivityMemory::maximumSummaryCharacters) &&
         (!memory.priorContext ||
          ActivityMemory::checkedText(*memory.priorContext, ActivityMemory::maximumPriorContextCharacters));
}

bool hasValidCounts(const ActivityMemory& memory) {
  return memory.sections.size() <= ActivityMemory::maximumSections &&
         memory.entities.size() <= ActivityMemory::maximumEntities &&
         memory.openItems.size() <= ActivityMemory::maximumOpenItems &&
         !hasMoreCharactersThan(memory.model, ActivityMemory::maximumModelCharacters) && isCount(memory.modelCalls) &&
         isCount(memory.droppedItems);
}

std::optional<std::string> keptPriorContext(const std::optional<std::string>& priorContext) {
  if (!priorContext) return std::nullopt;
  const std::string_view cut = characterPrefix(*priorContext, ActivityMemory::maximumPriorContextCharacters);
  if (isBlank(cut)) return std::nullopt;
  return std::string(cut);
}

void appendFactSuffix(std::string& line, const std::vector<std::string>& ids,
                      const std::map<std::string, std::int64_t, std::less<>>& factNumbers) {
  std::vector<std::int64_t> numbers;
  for (const auto& id : ids) {
    if (const auto found = factNumbers.find(id); found != factNumbers.end()) numbers.push_back(found->second);
  }
  if (numbers.empty()) return;
  std::sort(numbers.begin(), numbers.end());
  line += " [";
  for (std::size_t index = 0; index < numbers.size(); ++index) {
    if (index > 0) line += ",";
    line += "F" + std::to_string(numbers[index]);
  }
  line += "]";
}

std::string bulletLine(std::string_view text, const std::vector<std::string>& ids,
                       const std::map<std::string, std::int64_t, std::less<>>& factNumbers) {
  std::string line = "• " + std::string(text);
  appendFactSuffix(line, ids, factNumbers);
  return line;
}

std::string joinedLines(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t index = 0; index < lines.size(); ++index) {
    if (index > 0) text += "\n";
    text += lines[index];
  }
  return text;
}

}  // namespace

bool ActivityMemory::checkedText(std::string_view text, std::int64_t limit) {
  return limit >= 0 && passesModelTextRule(text, static_cast<std::size_t>(limit));
}

bool ActivityMemory::validate(const KnownIDs& knownFactIDs) const {
  return (version == 1 || version == 2) && hasValidTexts(*this) && hasValidCounts(*this) &&
         std::all_of(sections.begin(), sections.end(),
                     [&](const auto& section) { return isValidSection(section, knownFactIDs); }) &&
         std::all_of(openItems.begin(), openItems.end(),
                     [&](const auto& item) { return isValidItem(item, knownFactIDs); }) &&
         std::all_of(entities.begin(), entities.end(),
                     [&](const auto& entity) { return isValidEntity(entity, knownFactIDs); });
}

ActivityMemory ActivityMemory::make(const ActivityMemoryDraft& draft, std::string_view model, std::int64_t modelCalls,
                                    std::int64_t droppedItems, std::optional<std::string> contextRevision) {
  ActivityMemory memory;
  memory.version = currentVersion;
  memory.title = ActivityDisplayText::truncate(draft.title, maximumTitleCharacters);
  memory.description = std::string(characterPrefix(draft.description, maximumDescriptionCharacters));
  memory.summary = std::string(characterPrefix(draft.summary, maximumSummaryCharacters));
  memory.priorContext = keptPriorContext(draft.priorContext);
  memory.entities = draft.entities;
  memory.sections = draft.sections;
  memory.openItems = draft.openItems;
  memory.model = std::string(characterPrefix(model, maximumModelCharacters));
  memory.modelCalls = modelCalls;
  memory.droppedItems = droppedItems;
  memory.contextRevision = std::move(contextRevision);
  return memory;
}

ActivityMemory ActivityMemory::make(const ActivityMemoryResponse& response,
                                    const std::vector<ActivityDiaryFact>& facts) {
  std::vector<ActivityDiaryCandidate> candidates;
  candidates.reserve(facts.size());
  for (const auto& fact : facts) candidates.push_back(ActivityDiaryCandidate::of(fact));
  const auto byID = candidatesByID(candidates);
  if (!byID) throw ActivityProcessingFailure(ActivityProcessingFailure::Code::invalidResponse);

  ActivityMemory memory =
      make(response.draft, response.model, response.modelCalls, response.droppedItems, response.contextRevision);
  KnownIDs known;
  for (const auto& fact : facts) known.insert(fact.id);
  const auto items = memory.allItems();
  const bool supported = std::all_of(items.begin(), items.end(), [&](const ActivityMemoryItem& item) {
    return ActivityMemorySynthesis::isSupported(item.text, item.factIDs, *byID);
  });
  if (!memory.validate(known) || !supported) {
    throw ActivityProcessingFailure(ActivityProcessingFailure::Code::invalidResponse);
  }
  return memory;
}

std::vector<ActivityMemoryItem> ActivityMemory::allItems() const {
  std::vector<ActivityMemoryItem> items;
  for (const auto& section : sections) items.insert(items.end(), section.items.begin(), section.items.end());
  items.insert(items.end(), openItems.begin(), openItems.end());
  return items;
}

std::vector<std::string> ActivityMemory::allFactIDs() const {
  std::set<std::string> ids;
  for (const auto& item : allItems()) ids.insert(item.factIDs.begin(), item.factIDs.end());
  for (const auto& entity : entities) ids.insert(entity.factIDs.begin(), entity.factIDs.end());
  return {ids.begin(), ids.end()};
}

bool ActivityMemory::lostMostItems() const {
  return droppedItems >= 5 && droppedItems > static_cast<std::int64_t>(allItems().size());
}

std::string ActivityMemory::renderedText(const std::map<std::string, std::int64_t, std::less<>>& factNumbers) const {
  std::vector<std::string> lines = {title, "", description, "", summary};
  if (priorContext) {
    lines.push_back("");
    lines.push_back("Prior context: " + *priorContext);
  }
  if (!entities.empty()) {
    lines.push_back("");
    lines.push_back("Entities:");
    for (const auto& entity : entities) {
      lines.push_back(bulletLine(entity.name + ": " + entity.meaning, entity.factIDs, factNumbers));
    }
  }
  for (const auto& section : sections) {
    lines.push_back("");
    lines.push_back(section.heading + ":");
    for (const auto& item : section.items) lines.push_back(bulletLine(item.text, item.factIDs, factNumbers));
  }
  if (!openItems.empty()) {
    lines.push_back("");
    lines.push_back("Open items:");
    for (const auto& item : openItems) lines.push_back(bulletLine(item.text, item.factIDs, factNumbers));
  }
  return joinedLines(lines);
}

}  // namespace tessaryn
