#include "tessaryn/activity/summary/summary_folding.hpp"

#include <algorithm>
#include <unordered_set>

#include "tessaryn/activity/evidence/content_deduplication.hpp"
#include "tessaryn/activity/evidence/interaction_line.hpp"
#include "tessaryn/activity/evidence/retained_details.hpp"
#include "tessaryn/activity/evidence/retained_overview.hpp"
#include "tessaryn/activity/recall/recall_entries.hpp"
#include "tessaryn/activity/recall/source_attribution.hpp"
#include "tessaryn/activity/records/summary_processing.hpp"
#include "tessaryn/activity/sources/source_reference.hpp"
#include "tessaryn/activity/summary/no_model_summaries.hpp"
#include "tessaryn/activity/text/display_text.hpp"
#include "tessaryn/foundation/core/checked_number.hpp"
#include "tessaryn/foundation/text/case_mapping.hpp"
#include "tessaryn/foundation/text/graphemes.hpp"
#include "tessaryn/foundation/text/white_space.hpp"

namespace tessaryn::ActivitySummaryFolding {
namespace {

constexpr std::size_t shownHighlights = 4;
constexpr std::size_t referencesFromEachEnd = 3;
constexpr std::size_t referenceLineCharacters = 180;
constexpr std::size_t titleCharacters = 60;
constexpr std::size_t textCharacters = 180;
constexpr std::int64_t candidateSubjectCharacters = 80;
constexpr std::int64_t candidateAppNameCharacters = 60;
constexpr std::int64_t currentAttributionVersion = 2;

std::size_t completedBatches(const ActivitySummaryWork& work) {
  if (!work.progress || work.progress->completedBatches < 0) return 0;
  return static_cast<std::size_t>(work.progress->completedBatches);
}

bool hasBatchLeft(const ActivitySummaryWork& work) {
  return !work.sourceOnlySummary && completedBatches(work) < work.plan.batches.size();
}

ActivityObservationRefs observationsOfBatches(const ActivitySummaryWork& work, std::size_t count) {
  ActivityObservationRefs observations;
  for (std::size_t index = 0; index < count && index < work.plan.batches.size(); ++index) {
    for (const auto& observation : work.plan.batches[index]) observations.push_back(&observation);
  }
  return observations;
}

std::vector<std::vector<ActivityRetainedDetail>> statementsOfBatches(const ActivitySummaryWork& work, std::size_t count,
                                                                     ActivitySummaryBatchFacts& facts) {
  std::vector<std::vector<ActivityRetainedDetail>> statements;
  for (std::size_t index = 0; index < count && index < work.plan.batches.size(); ++index) {
    const auto& batch = facts.statements(work.plan, index);
    statements.insert(statements.end(), batch.begin(), batch.end());
  }
  return statements;
}

std::vector<std::string> referencesOfBatches(const ActivitySummaryWork& work, std::size_t count,
                                             ActivitySummaryBatchFacts& facts) {
  std::vector<std::string> references;
  std::unordered_set<std::string> seen;
  for (std::size_t index = 0; index < count && index < work.plan.batches.size(); ++index) {
    for (const auto& reference : facts.references(work.plan, index)) {
      if (seen.insert(reference).second) references.push_back(reference);
    }
  }
  return references;
}

template <class T>
const std::vector<T>& orEmpty(const std::optional<std::vector<T>>& list) {
  static const std::vector<T> empty;
  return list ? *list : empty;
}

const ActivitySummaryDetails* detailsOf(const std::optional<ActivitySummaryProgress>& progress) {
  if (!progress || !progress->summary.details) return nullptr;
  return &*progress->summary.details;
}

const std::vector<ActivityRetainedDetail>& retainedOf(const ActivitySummaryDetails* details) {
  static const std::vector<ActivityRetainedDetail> none;
  return details && details->retainedDetails ? *details->retainedDetails : none;
}

ActivitySummaryDetails& detailsOf(ActivitySummary& summary) {
  if (!summary.details) summary.details = ActivitySummaryDetails::make("", {}, "");
  return *summary.details;
}

void setSources(ActivitySummary& summary, const ActivityObservationRefs& observations) {
  std::vector<ActivitySourceReference> references;
  bool limited = false;
  for (const ActivityObservation* observation : observations) {
    if (observation->sourceReferences) {
      references.insert(references.end(), observation->sourceReferences->begin(), observation->sourceReferences->end());
    }
    limited = limited || observation->sourceReferencesLimited.value_or(false);
  }
  summary.sourceReferences = ActivitySourceReference::merged(references);
  summary.sourceReferencesLimited = limited ? std::optional<bool>(true) : std::nullopt;
}

// --- Candidates of earlier batches and periods ---

std::vector<ActivityExcerptCandidate> historyCandidates(const std::vector<ActivityRecallEntry>& recentEntries) {
  std::vector<ActivityExcerptCandidate> candidates;
  std::unordered_set<std::string> seen;
  for (const auto& entry : recentEntries) {
    if (candidates.size() == maximumHistoryCandidates) break;
    if (!seen.insert(ActivityRecall::deduplicationKey(entry)).second) continue;
    std::string_view text = entry.text;
    if (text.starts_with(ActivityRecall::statementPrefix)) text.remove_prefix(ActivityRecall::statementPrefix.size());
    candidates.push_back(
        {.id = "H" + std::to_string(candidates.size() + 1),
         .detail = ActivityRetainedDetails::plain(text, entry.observationIDs),
         .subject = ActivityDisplayText::truncate(entry.subject, candidateSubjectCharacters),
         .appName = ActivityDisplayText::truncate(entry.sourceAppID.value_or(""), candidateAppNameCharacters),
         .bundleID = entry.sourceAppID,
         .windowID = entry.sourceWindowID});
  }
  return candidates;
}

// --- Highlights ---

std::string highlightKey(const std::string& highlight) { return lowercased(collapsedWhitespace(highlight)); }

bool namesReference(const std::string& highlight, const std::vector<std::string>& references) {
  return std::any_of(references.begin(), references.end(),
                     [&](const std::string& reference) { return highlight.find(reference) != std::string::npos; });
}

std::vector<std::string> firstAndLastTwo(const std::vector<std::string>& items) {
  if (items.size() <= shownHighlights) return items;
  return {items[0], items[1], items[items.size() - 2], items[items.size() - 1]};
}

std::vector<std::string> keptHighlights(const std::vector<std::string>& earlier,
                                        const std::vector<std::string>& current,
                                        const std::vector<std::string>& references) {
  std::vector<std::string> distinct;
  std::unordered_set<std::string> seen;
  for (const auto* list : {&earlier, &current}) {
    for (const auto& highlight : *list) {
      if (seen.insert(highlightKey(highlight)).second) distinct.push_back(highlight);
    }
  }
  std::vector<std::string> naming;
  std::vector<std::string> others;
  for (const auto& highlight : distinct) (namesReference(highlight, references) ? naming : others).push_back(highlight);
  if (naming.size() > shownHighlights) return firstAndLastTwo(naming);
  if (naming.empty()) return firstAndLastTwo(others);
  const std::size_t room = shownHighlights - naming.size();
  const std::size_t from = others.size() > room ? others.size() - room : 0;
  naming.insert(naming.end(), others.begin() + static_cast<std::ptrdiff_t>(from), others.end());
  return naming;
}

std::vector<std::string> textsOfFirst(const std::vector<ActivityRetainedDetail>& details, std::size_t count) {
  std::vector<std::string> texts;
  for (std::size_t index = 0; index < details.size() && index < count; ++index) texts.push_back(details[index].text);
  return texts;
}

// --- Folding steps ---

// The details of an answer that cite only observations of its batch.
std::vector<ActivityRetainedDetail> linkedDetails(const ActivitySummaryWork& work, const ActivitySummary& answer,
                                                  std::size_t batch) {
  std::vector<ActivityRetainedDetail> linked;
  if (!answer.details) return linked;
  std::set<Uuid> batchIDs;
  for (const auto& observation : work.plan.batches[batch]) batchIDs.insert(observation.id);
  for (const auto& detail : orEmpty(answer.details->retainedDetails)) {
    if (auto kept = linkedDetail(work, detail, batchIDs)) linked.push_back(std::move(*kept));
  }
  return linked;
}

struct MergedDetails {
  std::vector<ActivityRetainedDetail> details;
  bool limitReached = false;  ///< More distinct details were there than the limit keeps.
};

MergedDetails mergedDetails(const ActivitySummaryWork& work, const std::vector<ActivityRetainedDetail>& earlier,
                            const std::vector<ActivityRetainedDetail>& linked, bool modern) {
  const auto limit = static_cast<std::int64_t>(modern ? modernDetailLimit : legacyDetailLimit);
  // The selection with a larger limit returns more exactly when there are more distinct details
  // than the limit, so one pass over the details answers both.
  const auto distinct = ActivityRetainedDetails::distinctDetails(earlier, linked, work.segment.observations);
  MergedDetails merged{.details = ActivityRetainedDetails::chosenDetails(distinct, limit)};
  merged.limitReached =
      ActivityRetainedDetails::chosenDetails(distinct, limit + static_cast<std::int64_t>(detailLimitProbe)).size() >
      merged.details.size();
  return merged;
}

// The progress once `summary` has folded the answer of `batch` in.
ActivitySummaryProgress progressAfter(const ActivitySummaryWork& work, const ActivitySummary& answer,
                                      ActivitySummary summary, std::size_t batch) {
  const std::optional<ActivitySummaryProgress>& old = work.progress;
  const bool reduced = (old && old->modelInputReduced) || (answer.processing && answer.processing->modelInputReduced);
  const std::int64_t omitted =
      saturatingAdd(old ? old->omittedCharacters : std::int64_t{0},
                    answer.processing ? answer.processing->omittedCharacters : std::int64_t{0});
  return ActivitySummaryProgress{.planKey = work.plan.key,
                                 .completedBatches = static_cast<std::int64_t>(batch) + 1,
                                 .summary = std::move(summary),
                                 .priorContext = work.priorContext,
                                 .modelInputReduced = reduced,
                                 .omittedCharacters = omitted,
                                 .plannedBatches = static_cast<std::int64_t>(work.plan.batches.size())};
}

void foldDetails(ActivitySummary& summary, const ActivitySummary& answer, const ActivitySummaryDetails* earlier,
                 const std::vector<ActivityRetainedDetail>& merged, bool limitReached) {
  const bool answered = answer.details && answer.details->retainedDetails;
  if (!answered && retainedOf(earlier).empty()) return;
  ActivitySummaryDetails& details = detailsOf(summary);
  details.retainedDetails = merged;
  details.detailLimitReached = (earlier && earlier->detailLimitReached.value_or(false)) || limitReached;
  const auto counter = [](const ActivitySummaryDetails* source, auto member) -> std::int64_t {
    return source && (source->*member) ? *(source->*member) : 0;
  };
  const ActivitySummaryDetails* given = answer.details ? &*answer.details : nullptr;
  details.unlinkedDetailBatches = saturatingAdd(counter(earlier, &ActivitySummaryDetails::unlinkedDetailBatches),
                                                counter(given, &ActivitySummaryDetails::unlinkedDetailBatches));
  details.rejectedDetailCandidates = saturatingAdd(counter(earlier, &ActivitySummaryDetails::rejectedDetailCandidates),
                                                   counter(given, &ActivitySummaryDetails::rejectedDetailCandidates));
}

void foldLegacy(ActivitySummary& summary, const ActivitySummaryWork& work,
                const std::vector<ActivityRetainedDetail>& merged) {
  const bool fromDetails = summary.details && summary.details->overviewFromRetainedDetails.value_or(false);
  if (merged.empty() && !fromDetails) return;
  const auto names = appNamesOf(work.segment.observations);
  summary.title = ActivityRetainedOverview::title(names);
  summary.text = ActivityRetainedOverview::text(merged, names);
  if (summary.details) {
    summary.details->context.clear();
    summary.details->highlights = textsOfFirst(merged, shownHighlights);
  }
}

std::vector<ActivityRecallEntry> contentOf(const std::vector<ActivityRecallEntry>& entries) {
  std::vector<ActivityRecallEntry> content;
  std::copy_if(entries.begin(), entries.end(), std::back_inserter(content),
               [](const ActivityRecallEntry& entry) { return entry.kind == ActivityRecall::Kind::content; });
  return content;
}

void foldModern(ActivitySummary& summary, const ActivitySummaryWork& work,
                const std::vector<ActivityRetainedDetail>& merged, std::size_t batch,
                ActivitySummaryBatchFacts& facts) {
  const auto covered = observationsOfBatches(work, batch + 1);
  const auto coveredEntries = ActivityRecall::markRepeats(
      ActivityRecall::entries(covered, merged, statementsOfBatches(work, batch + 1, facts)), work.recentEntries);
  const auto& current = work.plan.batches[batch];
  const auto& currentStatements = facts.statements(work.plan, batch);
  const auto batchContent = ActivityRecall::contentEntries(current, work.recentEntries, currentStatements);
  // The covered entries already count the routine interactions of every batch so far, this one
  // included; the batch's own count of them would stand beside it as a second, smaller count.
  auto batchEntries = ActivityRecall::markRepeats(ActivityRecall::entries(current, batchContent, currentStatements),
                                                  work.recentEntries);
  std::erase_if(batchEntries, [](const ActivityRecallEntry& entry) {
    return entry.kind == ActivityRecall::Kind::routineInteraction;
  });
  const auto* earlier = detailsOf(work.progress);
  const auto carried =
      earlier && earlier->recallEntries ? contentOf(*earlier->recallEntries) : std::vector<ActivityRecallEntry>{};
  const auto entries =
      ActivityRecall::mergeEntries(coveredEntries, ActivityRecall::mergeEntries(carried, batchEntries));

  ActivitySummaryDetails& details = detailsOf(summary);
  details.recallEntries = entries;
  details.overviewFromRetainedDetails = !merged.empty();
  details.context.clear();
  details.highlights = textsOfFirst(merged, shownHighlights);
  summary.text = ActivityRecall::contextText(entries);
  summary.title =
      entries.empty() ? ActivityRetainedOverview::title(appNamesOf(work.segment.observations)) : entries.back().subject;
  summary.category = std::string(ActivityNoModelSummaries::category);
}

}  // namespace

bool isModern(const ActivitySegment& segment) {
  return std::any_of(segment.observations.begin(), segment.observations.end(),
                     [](const ActivityObservation& observation) { return observation.hasClassifiedCoverage(); });
}

std::optional<ActivitySummaryRequest> nextRequest(const ActivitySummaryWork& work) {
  ActivitySummaryBatchFacts facts;
  return nextRequest(work, facts);
}

std::optional<ActivitySummaryRequest> nextRequest(const ActivitySummaryWork& work, ActivitySummaryBatchFacts& facts) {
  if (!hasBatchLeft(work)) return std::nullopt;
  const std::size_t batch = completedBatches(work);
  ActivitySegment segment = ActivitySegment::make(work.segment.id, work.plan.batches[batch]);
  segment.isComplete = true;
  std::optional<std::string> earlier;
  if (work.progress) earlier = earlierBatchSummary(work, *work.progress, batch, facts);
  auto request =
      ActivitySummaryRequest::make(std::move(segment), work.priorContext, earlier, static_cast<std::int64_t>(batch) + 1,
                                   static_cast<std::int64_t>(work.plan.batches.size()));

  std::vector<ActivityExcerptCandidate> candidates;
  if (const auto* details = detailsOf(work.progress)) {
    const auto& retained = orEmpty(details->retainedDetails);
    const ActivityObservationRefs done = observationsOfBatches(work, batch);
    for (std::size_t position = 0; position < retained.size(); ++position) {
      candidates.push_back(earlierCandidate(position, retained[position], done));
    }
  }
  for (auto& candidate : historyCandidates(work.recentEntries)) candidates.push_back(std::move(candidate));
  request.earlierCandidates = std::move(candidates);
  return request;
}

void record(ActivitySummaryWork& work, const ActivitySummary& answer) {
  ActivitySummaryBatchFacts facts;
  record(work, answer, facts);
}

void record(ActivitySummaryWork& work, const ActivitySummary& answer, ActivitySummaryBatchFacts& facts) {
  if (!hasBatchLeft(work)) return;
  const std::size_t batch = completedBatches(work);
  ActivitySummary summary = answer;
  summary.processing.reset();
  const ActivitySummaryDetails* earlier = detailsOf(work.progress);
  const bool modern = isModern(work.segment);

  const MergedDetails merged = mergedDetails(work, retainedOf(earlier), linkedDetails(work, answer, batch), modern);
  foldDetails(summary, answer, earlier, merged.details, merged.limitReached);
  const auto highlights =
      keptHighlights(earlier ? earlier->highlights : std::vector<std::string>{},
                     summary.details ? summary.details->highlights : std::vector<std::string>{}, work.plan.references);
  if (!highlights.empty()) detailsOf(summary).highlights = highlights;
  if (modern) {
    foldModern(summary, work, merged.details, batch, facts);
  } else {
    foldLegacy(summary, work, merged.details);
  }
  setSources(summary, observationsOfBatches(work, batch + 1));
  if (summary.details) summary.details->attributionVersion = currentAttributionVersion;

  work.progress = progressAfter(work, answer, std::move(summary), batch);
}

std::optional<ActivitySummary> finalSummary(const ActivitySummaryWork& work) {
  const auto& observations = work.segment.observations;
  if (work.sourceOnlySummary) {
    ActivitySummary summary = *work.sourceOnlySummary;
    setSources(summary, referencesTo(observations));
    return ActivitySourceAttribution::summary(std::move(summary), observations);
  }
  if (hasBatchLeft(work) || !work.progress) return std::nullopt;
  ActivitySummary summary = work.progress->summary;
  setSources(summary, referencesTo(observations));
  summary.processing = ActivitySummaryProcessing{.evidenceVersion = summaryEvidenceVersion,
                                                 .batches = static_cast<std::int64_t>(work.plan.batches.size()),
                                                 .observations = static_cast<std::int64_t>(observations.size()),
                                                 .repeatedObservations = work.plan.repeatedObservations,
                                                 .repeatedCharacters = work.plan.repeatedCharacters,
                                                 .submittedCharacters = work.plan.submittedCharacters,
                                                 .omittedCharacters = work.progress->omittedCharacters,
                                                 .modelInputReduced = work.progress->modelInputReduced,
                                                 .priorContext = work.priorContext,
                                                 .references = work.plan.references,
                                                 .referenceCount = work.plan.referenceCount};
  return ActivitySourceAttribution::summary(std::move(summary), observations);
}

std::string earlierBatchSummary(const ActivitySummaryWork& work, const ActivitySummaryProgress& progress,
                                std::size_t batchIndex, ActivitySummaryBatchFacts& facts) {
  const ActivitySummary& summary = progress.summary;
  std::vector<ActivityRetainedDetail> shown;
  if (summary.details) {
    shown = orEmpty(summary.details->retainedDetails);
    if (shown.empty()) {
      for (const auto& highlight : summary.details->highlights)
        shown.push_back(ActivityRetainedDetails::plain(highlight, {}));
    }
  }
  std::vector<std::string> references = referencesOfBatches(work, batchIndex, facts);
  if (references.size() > shownEarlierReferences) {
    std::vector<std::string> ends(references.begin(), references.begin() + referencesFromEachEnd);
    ends.insert(ends.end(), references.end() - referencesFromEachEnd, references.end());
    references = std::move(ends);
  }
  std::string joined;
  for (const auto& reference : references) joined += (joined.empty() ? "" : ", ") + reference;

  std::string text = "Observed reference IDs: " + std::string(characterPrefix(joined, referenceLineCharacters)) + "\n" +
                     std::string(characterPrefix(summary.title, titleCharacters)) + ". " +
                     std::string(characterPrefix(summary.text, textCharacters)) + "\nRetained details:\n";
  const auto used = static_cast<std::int64_t>(characterCount(text));
  return text +
         ActivityRetainedDetails::visibleExcerpt(shown, std::max<std::int64_t>(0, earlierSummaryCharacters - used));
}

ActivityExcerptCandidate earlierCandidate(const ActivitySummaryWork& work, std::size_t position,
                                          const ActivityRetainedDetail& detail, std::size_t batchIndex) {
  return earlierCandidate(position, detail, observationsOfBatches(work, batchIndex));
}

ActivityExcerptCandidate earlierCandidate(std::size_t position, const ActivityRetainedDetail& detail,
                                          const ActivityObservationRefs& done) {
  auto candidate = ActivityContentDeduplication::excerptCandidate(detail, done);
  candidate.id = "P" + std::to_string(position + 1);
  return candidate;
}

std::optional<ActivityRetainedDetail> linkedDetail(const ActivitySummaryWork& work,
                                                   const ActivityRetainedDetail& detail,
                                                   const std::set<Uuid>& batchIDs) {
  const auto& ids = detail.sourceObservationIDs;
  if (ids.empty() || !std::all_of(ids.begin(), ids.end(), [&](const Uuid& id) { return batchIDs.contains(id); })) {
    return std::nullopt;
  }
  if (!isModern(work.segment)) return detail;
  const ActivityObservationRefs cited = citedObservations(work.segment.observations, ids);
  std::string sourceText;
  for (const ActivityObservation* observation : cited) {
    if (!sourceText.empty()) sourceText += '\n';
    sourceText += ActivityRecall::interactionLine(*observation);
  }
  return ActivityRetainedDetails::withProvenance(detail.text, ActivityRetainedDetails::quoteOf(detail.text), cited,
                                                 sourceText);
}

}  // namespace tessaryn::ActivitySummaryFolding
