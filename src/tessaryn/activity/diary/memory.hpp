#pragma once

#include <boost/describe.hpp>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tessaryn/activity/diary/diary_fact.hpp"
#include "tessaryn/activity/diary/memory_draft.hpp"
#include "tessaryn/activity/diary/memory_response.hpp"

namespace tessaryn {

/// A work-history memory of a ten-minute window or a day, written for an AI agent that must resume
/// the user's work later: a titled account with entities, topic sections of cited items and open
/// items. Decoding applies no limit; `validate` checks them.
struct ActivityMemory {
  std::int64_t version = currentVersion;  ///< 1 or 2.
  std::string title;
  std::string description;
  std::string summary;
  std::optional<std::string> priorContext;
  std::vector<ActivityMemoryEntity> entities;
  std::vector<ActivityMemorySection> sections;
  std::vector<ActivityMemoryItem> openItems;
  std::string model;  ///< The method label.
  std::int64_t modelCalls = 0;
  std::int64_t droppedItems = 0;               ///< Items the synthesis dropped.
  std::optional<std::string> contextRevision;  ///< Revision of the prior-window context.

  static constexpr std::int64_t currentVersion = 2;
  static constexpr std::int64_t maximumTitleCharacters = 120;
  static constexpr std::int64_t maximumDescriptionCharacters = 600;
  static constexpr std::int64_t maximumSummaryCharacters = 4000;
  static constexpr std::int64_t maximumPriorContextCharacters = 1500;
  static constexpr std::int64_t maximumHeadingCharacters = 120;
  static constexpr std::int64_t maximumItemCharacters = 700;
  static constexpr std::int64_t maximumEntityNameCharacters = 120;
  static constexpr std::int64_t maximumEntityMeaningCharacters = 400;
  static constexpr std::int64_t maximumModelCharacters = 200;
  static constexpr std::size_t maximumEntities = 24;
  static constexpr std::size_t maximumSections = 8;
  static constexpr std::size_t maximumSectionItems = 12;
  static constexpr std::size_t maximumOpenItems = 12;
  static constexpr std::size_t maximumItemFactIDs = 64;
  static constexpr std::size_t maximumEntityFactIDs = 64;
  static constexpr std::int64_t maximumCount = 10000;  ///< Of model calls and of dropped items.

  /// The text rule of every memory text (see `passesModelTextRule`).
  static bool checkedText(std::string_view text, std::int64_t limit);

  /// Whether every limit holds, each item citing 1 to 64 distinct IDs of `knownFactIDs` in
  /// ascending order and each entity at most 64 of them.
  bool validate(const std::set<std::string, std::less<>>& knownFactIDs) const;

  /// The memory of a finished draft: the title shortened for display to 120 characters, the
  /// description, summary and prior context cut to their limits (a prior context that is then blank
  /// is left out), the label cut to 200. Never fails.
  static ActivityMemory make(const ActivityMemoryDraft& draft, std::string_view model, std::int64_t modelCalls,
                             std::int64_t droppedItems, std::optional<std::string> contextRevision);

  /// The memory of a synthesis result for a window's facts. Throws `ActivityProcessingFailure`
  /// (`invalidResponse`) when two facts share an ID, when the memory breaks a limit or cites a fact
  /// outside the window, or when an item claims more than the attempts it cites show.
  static ActivityMemory make(const ActivityMemoryResponse& response, const std::vector<ActivityDiaryFact>& facts);

  /// The items of every section in order, then the open items.
  std::vector<ActivityMemoryItem> allItems() const;
  /// Every fact ID cited by an item or an entity, once each, ascending.
  std::vector<std::string> allFactIDs() const;
  /// Whether the synthesis dropped at least 5 items and more than it kept.
  bool lostMostItems() const;

  /// The memory as plain text, each cited fact written "F" and its number from `factNumbers`
  /// (IDs it does not hold are left out).
  std::string renderedText(const std::map<std::string, std::int64_t, std::less<>>& factNumbers) const;

  bool operator==(const ActivityMemory&) const = default;
};
BOOST_DESCRIBE_STRUCT(ActivityMemory, (),
                      (version, title, description, summary, priorContext, entities, sections, openItems, model,
                       modelCalls, droppedItems, contextRevision))

}  // namespace tessaryn
