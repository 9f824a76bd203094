#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tessaryn/activity/blocks/recall_entry.hpp"
#include "tessaryn/activity/blocks/retained_detail.hpp"
#include "tessaryn/activity/evidence/observation_evidence.hpp"
#include "tessaryn/activity/records/observation.hpp"
#include "tessaryn/activity/records/segment.hpp"

/// The recall entries of a period: what a later reader may recall of it without a model. Content
/// entries ("content", "draft" and "clipboard") quote a retained statement after "Captured
/// statement: " under its document attribution, with the document's identity as window;
/// interactions that are not routine appear one by one ("interaction", "contextAfterInteraction"),
/// routine ones only condensed per window ("routineInteraction").
namespace tessaryn::ActivityRecall {

namespace Kind {
inline constexpr std::string_view content = "content";
inline constexpr std::string_view draft = "draft";
inline constexpr std::string_view clipboard = "clipboard";
inline constexpr std::string_view interaction = "interaction";
inline constexpr std::string_view contextAfterInteraction = "contextAfterInteraction";
inline constexpr std::string_view routineInteraction = "routineInteraction";
}  // namespace Kind

inline constexpr std::string_view statementPrefix = "Captured statement: ";
inline constexpr std::int64_t maximumSubjectCharacters = 120;
inline constexpr std::int64_t maximumTextCharacters = 400;
/// Entries of one list. An entry takes about 1.4 KB of JSON (up to twice that in scripts of
/// several bytes a character).
inline constexpr std::size_t maximumEntries = 24;
/// The list's wire form at most, the least important entries left out first: app and window
/// identities are kept whole, so only this bound keeps a summary with its entries within one
/// answer line of 64 KiB.
inline constexpr std::size_t maximumEncodedBytes = 40960;
/// Visible statements taken from one observation; typed and copied text is always taken.
inline constexpr std::size_t statementsPerObservation = 3;
/// Content details derived from a period.
inline constexpr std::size_t maximumContentDetails = 12;
/// Two sightings of one interaction entry closer than this are one.
inline constexpr double repeatSeconds = 2;
/// What `contextText` shows.
inline constexpr std::size_t shownEntries = 4;
/// So that a summary's text holds it whole.
inline constexpr std::size_t maximumContextCharacters = 1200;

/// "content", "draft" or "clipboard".
bool isContentKind(std::string_view kind);

/// The key under which repeats collapse: the source app and window, the kind, and the subject and
/// text with their white space collapsed, joined with line feeds.
std::string deduplicationKey(const ActivityRecallEntry& entry);

/// The statements one observation shows, as retained details in capture order: its typed and
/// copied text and its three highest ranked captured sentences, each supported by the observation.
std::vector<ActivityRetainedDetail> statementDetails(const ActivityObservation& observation);

/// The recall entry of a retained detail seen in `observations`.
ActivityRecallEntry contentEntry(const ActivityRetainedDetail& detail,
                                 const std::vector<ActivityObservation>& observations);
ActivityRecallEntry contentEntry(const ActivityRetainedDetail& detail, const ActivityObservationRefs& observations);

/// The entries of the observations' interactions: one for each interaction that is not routine and
/// carries no typed or copied text, then the routine entries of each window.
std::vector<ActivityRecallEntry> interactionEntries(const std::vector<ActivityObservation>& observations);
std::vector<ActivityRecallEntry> interactionEntries(const ActivityObservationRefs& observations);

/// The period's entries: the statements of the observations, their interactions and the given
/// details, merged.
std::vector<ActivityRecallEntry> entries(const std::vector<ActivityObservation>& observations,
                                         const std::vector<ActivityRetainedDetail>& contentEntries);
/// The same with the statements of each observation already found (`statements[i]` for
/// `observations[i]`).
std::vector<ActivityRecallEntry> entries(const std::vector<ActivityObservation>& observations,
                                         const std::vector<ActivityRetainedDetail>& contentEntries,
                                         const std::vector<std::vector<ActivityRetainedDetail>>& statements);
std::vector<ActivityRecallEntry> entries(const ActivityObservationRefs& observations,
                                         const std::vector<ActivityRetainedDetail>& contentEntries,
                                         const std::vector<std::vector<ActivityRetainedDetail>>& statements);

/// The period's own statements as retained details, at most 12 distinct ones, without those whose
/// wording an entry of `prior` already holds.
std::vector<ActivityRetainedDetail> contentEntries(const std::vector<ActivityObservation>& observations,
                                                   const std::vector<ActivityRecallEntry>& prior);
std::vector<ActivityRetainedDetail> contentEntries(const std::vector<ActivityObservation>& observations,
                                                   const std::vector<ActivityRecallEntry>& prior,
                                                   const std::vector<std::vector<ActivityRetainedDetail>>& statements);

/// Both lists in time order with repeats collapsed into the first sighting: entries of one key (an
/// interaction entry only within 2 s), and content entries of one source of which one repeats the
/// other. Over 24 entries, content entries are kept first (highest ranked), then routine entries,
/// then the latest interactions.
std::vector<ActivityRecallEntry> mergeEntries(const std::vector<ActivityRecallEntry>& first,
                                              const std::vector<ActivityRecallEntry>& second);

/// The entries with `repeatedWording` set where an earlier entry says the same and
/// `repeatedContext` where one comes from the same app, window and subject.
std::vector<ActivityRecallEntry> markRepeats(std::vector<ActivityRecallEntry> entries,
                                             const std::vector<ActivityRecallEntry>& earlier);

/// The no-model text of a period: up to 4 entries whose wording is new, the most important ones,
/// in time order, as "• subject — text" lines under "Observed activity (outcomes unverified):",
/// within the 1200 characters of a summary's text (the least important lines left out first); a
/// fixed sentence when there is nothing, or nothing new.
std::string contextText(const std::vector<ActivityRecallEntry>& entries);

}  // namespace tessaryn::ActivityRecall
