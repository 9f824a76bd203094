#pragma once

#include <boost/describe.hpp>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tessaryn/activity/diary/diary_child.hpp"
#include "tessaryn/activity/diary/diary_claim.hpp"
#include "tessaryn/activity/diary/diary_fact.hpp"
#include "tessaryn/activity/diary/diary_level.hpp"
#include "tessaryn/activity/diary/memory.hpp"
#include "tessaryn/activity/diary/timeline_entry.hpp"
#include "tessaryn/activity/diary/work_episode.hpp"
#include "tessaryn/activity/sources/source_reference.hpp"
#include "tessaryn/foundation/core/date.hpp"

namespace tessaryn {

/// The diary of one ten-minute or daily period, identified by `id`: its kept facts with the sources
/// they were seen in, the lower-level periods it covers, a display title and text, and, once a model
/// has worked on it, a memory and a narrative. Decoding applies no limit; `isValidTenMinuteDiary`
/// checks them.
struct ActivityDiary {
  std::optional<ActivityMemory> memory;
  std::optional<std::vector<ActivityTimelineEntry>> timeline;      ///< Focus timeline of the period.
  std::optional<std::vector<ActivityWorkEpisode>> workEpisodes;    ///< Derived from `facts`.
  std::optional<std::vector<ActivityDiaryClaim>> narrativeClaims;  ///< The verified narrative.
  std::optional<std::string> narrativeContextRevision;             ///< Of the prior diary text it continues.
  std::optional<std::int64_t> narrativeRejectedClaims;
  std::optional<std::int64_t> narrativeModelCalls;
  std::optional<std::int64_t> storyVersion;  ///< `sourceBasedStoryVersion` for source-based diaries.
  std::string id;                            ///< The period ID.
  ActivityDiaryLevel level = ActivityDiaryLevel::tenMinutes;
  Date startedAt;
  Date endedAt;  ///< The start plus the level's length.
  Date generatedAt;
  std::string revision;  ///< Empty in a freshly built diary.
  std::vector<ActivityDiaryChild> children;
  std::vector<ActivityDiaryFact> facts;  ///< Earliest first in a source-based diary.
  std::vector<ActivitySourceReference> sourceReferences;
  std::optional<bool> sourceReferencesLimited;  ///< Set by writers that cut the references short.
  std::vector<std::string> appIDs;              ///< Distinct, ascending.
  std::vector<std::string> appNames;            ///< Distinct, ascending.
  std::int64_t missingSummaries = 0;            ///< Lower-level periods without a summary.
  std::optional<std::int64_t> pendingChildren;  ///< Lower-level periods not yet available.
  std::int64_t omittedFacts = 0;                ///< Facts of the period the diary does not keep.
  bool coverageComplete = false;                ///< The period is over and fully summarised.
  std::string title;
  std::string text;
  std::string model;  ///< What wrote `text`.
  bool narrativePending = false;

  static constexpr std::int64_t sourceBasedStoryVersion = 5;
  static constexpr std::string_view sourceBasedModel = "Source-based activity account";
  static constexpr std::size_t sourceBasedFactLimit = 128;
  static constexpr std::int64_t sourceBasedTextFacts = 6;

  static constexpr std::size_t maximumChildren = 4096;
  static constexpr std::size_t maximumFacts = 320;
  static constexpr std::size_t maximumSourceReferences = 4096;
  static constexpr std::int64_t maximumTitleCharacters = 200;
  static constexpr std::int64_t maximumTextCharacters = 6000;
  static constexpr std::size_t maximumTimelineEntries = 64;
  static constexpr std::int64_t maximumNarrativeCount = 10000;  ///< Of rejected claims and of model calls.

  // Choosing and telling facts. None calls a model; all are deterministic.

  /// Whether a fact is worth telling: a request or question only when seen on screen and still read
  /// as one without its attribution; an observed interaction only under one of its five labels, in
  /// 12 to 400 characters; anything else only when it may stand as a story statement.
  static bool isNarratableFact(const ActivityDiaryFact& fact);

  /// The source a fact belongs to: its document; else its source references, ascending and joined
  /// with ","; else its subject.
  static std::string sourceKey(const ActivityDiaryFact& fact);

  /// The narratable facts in time order, each statement seen again in the same source merged into
  /// its first sighting (an observed interaction only with a sighting of the same ID), a merged
  /// fact always having a `lastObservedAt`. Beyond `limit` facts, `selectFacts` of them with no
  /// budget.
  static std::vector<ActivityDiaryFact> mergedFacts(const std::vector<ActivityDiaryFact>& facts, std::size_t limit);

  /// At most `limit` narratable facts within a budget of characters (each costs its text, its subject
  /// and 100), earliest first: requests and questions first, latest first; then the latest
  /// interaction, a goal, an open point, developments of distinct sources, one fact of each facet
  /// and the latest fact of each source; then preferred facts and higher statement ranks. A fact
  /// that does not fit is passed over for cheaper ones.
  static std::vector<ActivityDiaryFact> selectFacts(const std::vector<ActivityDiaryFact>& facts, std::size_t limit,
                                                    std::int64_t budget = std::numeric_limits<std::int64_t>::max(),
                                                    const std::vector<std::string>& preferredIDs = {});

  /// A model-free account of at most `count` facts (clamped to 1...10) in at most 5500 characters:
  /// one block per evidence basis and source, headed by what stays unverified, with one line per
  /// fact under its facet. A fixed sentence when there are no facts or none is chosen.
  static std::string sourceBasedText(const std::vector<ActivityDiaryFact>& facts,
                                     const std::vector<std::string>& preferredIDs, std::int64_t count);

  // The source-based diary.

  /// The diary of the period of `level` that holds `containing`, built without a model: references
  /// merged, apps distinct and ascending, facts kept as `sourceBasedFact` gives them (with the
  /// observed outcomes of a ten-minute period) and merged to at most 128, their work episodes, a
  /// title naming up to three apps and the source-based text of six facts. Never fails; inputs
  /// that break the diary's limits give a diary that the check refuses.
  static ActivityDiary sourceBased(ActivityDiaryLevel level, Date containing, std::vector<ActivityDiaryChild> children,
                                   const std::vector<ActivityDiaryFact>& facts,
                                   const std::vector<ActivitySourceReference>& sourceReferences,
                                   std::vector<std::string> appIDs, std::vector<std::string> appNames,
                                   std::int64_t missingSummaries, std::int64_t omittedFacts, Date generatedAt);

  /// The fact unchanged, unless it has no evidence basis and one of its references was seen in an
  /// assistant's chat application: then it is kept as unverified conversation content, without
  /// references, since the window may show the assistant's words as well as the user's.
  static ActivityDiaryFact sourceBasedFact(const ActivityDiaryFact& fact,
                                           const std::vector<ActivitySourceReference>& references);

  /// Each fact's ID and its position in time order (by `observedAt`, then ID); a repeated ID keeps
  /// its first position.
  std::unordered_map<std::string, std::size_t> factPositions() const;

  /// Whether this is a ten-minute diary that is internally consistent and within its limits: its
  /// bounds and ID agree, every ID is distinct, every cited reference is among its valid references,
  /// every fact is valid, and its claims, memory and work episodes are what its facts give. Daily
  /// diaries are never valid here.
  bool isValidTenMinuteDiary() const;

  bool operator==(const ActivityDiary&) const = default;
};
BOOST_DESCRIBE_STRUCT(ActivityDiary, (),
                      (memory, timeline, workEpisodes, narrativeClaims, narrativeContextRevision,
                       narrativeRejectedClaims, narrativeModelCalls, storyVersion, id, level, startedAt, endedAt,
                       generatedAt, revision, children, facts, sourceReferences, sourceReferencesLimited, appIDs,
                       appNames, missingSummaries, pendingChildren, omittedFacts, coverageComplete, title, text, model,
                       narrativePending))

}  // namespace tessaryn
