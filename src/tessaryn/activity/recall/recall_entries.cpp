#include "tessaryn/activity/recall/recall_entries.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <set>
#include <unordered_map>

#include "tessaryn/activity/evidence/content_deduplication.hpp"
#include "tessaryn/activity/evidence/document_attribution.hpp"
#include "tessaryn/activity/evidence/observation_evidence.hpp"
#include "tessaryn/activity/evidence/retained_details.hpp"
#include "tessaryn/activity/evidence/semantic_selection.hpp"
#include "tessaryn/activity/evidence/story.hpp"
#include "tessaryn/activity/recall/routine_presentation.hpp"
#include "tessaryn/activity/records/observation_prompt.hpp"
#include "tessaryn/activity/text/display_text.hpp"
#include "tessaryn/activity/text/sentences.hpp"
#include "tessaryn/activity/text/statement_checks.hpp"
#include "tessaryn/activity/text/useful_statement.hpp"
#include "tessaryn/foundation/json/activity_wire.hpp"
#include "tessaryn/foundation/text/case_mapping.hpp"
#include "tessaryn/foundation/text/graphemes.hpp"
#include "tessaryn/foundation/text/white_space.hpp"

namespace tessaryn::ActivityRecall {
namespace {

using InteractionKind = ActivityInteraction::Kind;

constexpr std::string_view nothingObserved = "No captured statements or interactions passed the local evidence checks.";
constexpr std::string_view nothingNew =
    "Observed activity repeats what earlier periods already showed; nothing new passed the local evidence checks.";
constexpr std::string_view contextHeader = "Observed activity (outcomes unverified):";
constexpr std::string_view contextLabel = "Context after interaction · outcome unverified";
constexpr std::size_t maximumMergedObservationIDs = 8;
constexpr std::int64_t contextPayloadCharacters = 200;

bool isTypedOrCopied(InteractionKind kind) {
  return kind == InteractionKind::draft || kind == InteractionKind::clipboardCopy ||
         kind == InteractionKind::clipboardPaste;
}

const std::vector<ActivityInteraction>& interactionsOf(const ActivityObservation& observation) {
  static const std::vector<ActivityInteraction> none;
  return observation.interactions ? *observation.interactions : none;
}

std::string subjectOfWindow(const ActivityObservation& observation) {
  const std::string& title = observation.windowTitle.empty() ? observation.appName : observation.windowTitle;
  return ActivityDisplayText::truncate(collapsedWhitespace(ActivityRoutinePresentation::cleanedTitle(title)),
                                       maximumSubjectCharacters);
}

// The wording by which two entries say the same: the statement without its attribution, lower-cased,
// with its white space collapsed.
std::string wordingOf(const ActivityRecallEntry& entry) {
  return lowercased(collapsedWhitespace(ActivityStory::statementText(entry.text)));
}

std::string wordingOf(const ActivityRetainedDetail& detail) { return lowercased(collapsedWhitespace(detail.text)); }

// --- Statements ---

struct Statement {
  std::string text;
  bool typedOrCopied = false;
};

std::vector<Statement> statementsOf(const ActivityObservationEvidence& evidence) {
  std::vector<Statement> statements;
  std::set<std::string> seen;
  auto add = [&](std::string_view text, bool typedOrCopied) {
    if (seen.insert(std::string(text)).second) statements.push_back({std::string(text), typedOrCopied});
  };
  for (const auto& interaction : interactionsOf(*evidence.observation)) {
    if (!isTypedOrCopied(interaction.kind) || !interaction.payload) continue;
    const std::string_view payload = trimmed(*interaction.payload);
    if (ActivityRecall::isUsefulStatement(payload)) add(payload, true);
  }
  for (const std::string_view sentence : ActivityFactualChecks::sentences(evidence.cleanedText)) {
    if (ActivityRecall::isUsefulStatement(sentence) && ActivityFactualChecks::isRetainableStatement(sentence) &&
        !ActivitySemanticSelection::isBoilerplate(sentence)) {
      add(sentence, false);
    }
  }
  return statements;
}

// Typed and copied text, and the highest ranked visible statements, in capture order.
std::vector<std::size_t> keptStatements(const std::vector<Statement>& statements,
                                        const std::vector<std::optional<ActivityRetainedDetail>>& details) {
  std::vector<std::size_t> visible;
  std::vector<std::size_t> kept;
  for (std::size_t index = 0; index < statements.size(); ++index) {
    if (!details[index]) continue;
    (statements[index].typedOrCopied ? kept : visible).push_back(index);
  }
  if (visible.size() > statementsPerObservation) {
    std::vector<std::int64_t> ranks(statements.size());
    for (const std::size_t index : visible)
      ranks[index] = ActivitySemanticSelection::statementRank(statements[index].text);
    std::stable_sort(visible.begin(), visible.end(), [&](std::size_t a, std::size_t b) { return ranks[a] > ranks[b]; });
    visible.resize(statementsPerObservation);
  }
  kept.insert(kept.end(), visible.begin(), visible.end());
  std::sort(kept.begin(), kept.end());
  return kept;
}

std::vector<std::vector<ActivityRetainedDetail>> statementsOfAll(const std::vector<ActivityObservation>& observations) {
  std::vector<std::vector<ActivityRetainedDetail>> statements;
  statements.reserve(observations.size());
  for (const auto& observation : observations) statements.push_back(statementDetails(observation));
  return statements;
}

// --- Interactions ---

std::string interactionText(const ActivityInteraction& interaction) {
  if (interaction.kind == InteractionKind::contextAfterInteraction) {
    std::string text = std::string(contextLabel) + " · " + interaction.target;
    if (interaction.payload && !isBlank(*interaction.payload)) {
      text += ": " + ActivityDisplayText::truncate(collapsedWhitespace(*interaction.payload), contextPayloadCharacters);
    }
    return text;
  }
  std::string text = std::string(promptLabel(interaction.kind)) + " · " + interaction.target;
  if (interaction.before || interaction.after) {
    text += " (" + interaction.before.value_or("") + " → " + interaction.after.value_or("") + ")";
  }
  return text;
}

ActivityRecallEntry interactionEntry(const ActivityObservation& observation, const ActivityInteraction& interaction) {
  ActivityRecallEntry entry;
  entry.evidenceBasis = ActivityEvidenceBasis::observedInteraction;
  entry.subject = subjectOfWindow(observation);
  entry.text = ActivityDisplayText::truncate(collapsedWhitespace(interactionText(interaction)), maximumTextCharacters);
  entry.kind = std::string(interaction.kind == InteractionKind::contextAfterInteraction ? Kind::contextAfterInteraction
                                                                                        : Kind::interaction);
  entry.observationIDs = {observation.id};
  entry.observedAt = interaction.timestamp;
  entry.sourceAppID = observation.bundleID;
  entry.sourceWindowID = ActivityRoutinePresentation::windowKey(observation);
  return entry;
}

// --- Merging ---

// Whether the bytes at `at` are the UTF-8 form of white space outside ASCII: U+0085, U+00A0,
// U+1680, U+2000 to U+200A, U+2028, U+2029, U+202F, U+205F or U+3000.
bool isWideWhitespaceAt(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t offset) {
    return at + offset < text.size() ? static_cast<unsigned char>(text[at + offset]) : 0;
  };
  switch (byte(0)) {
    case 0xC2:
      return byte(1) == 0x85 || byte(1) == 0xA0;
    case 0xE1:
      return byte(1) == 0x9A && byte(2) == 0x80;
    case 0xE2:
      if (byte(1) == 0x80) return byte(2) <= 0x8A || byte(2) == 0xA8 || byte(2) == 0xA9 || byte(2) == 0xAF;
      return byte(1) == 0x81 && byte(2) == 0x9F;
    case 0xE3:
      return byte(1) == 0x80 && byte(2) == 0x80;
    default:
      return false;
  }
}

// Whether a text is already in its collapsed form: words separated by single spaces, with no other
// white space. Most entry texts are, and the merge computes a key for every entry of every fold.
bool isCollapsed(std::string_view text) {
  if (text.empty()) return true;
  if (text.front() == ' ' || text.back() == ' ') return false;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x20 || (byte == ' ' && text[at - 1] == ' ') || isWideWhitespaceAt(text, at)) return false;
  }
  return true;
}

bool mentionsTests(std::string_view text) {
  for (std::size_t at = text.find_first_of("tT"); at != std::string_view::npos; at = text.find_first_of("tT", at + 1)) {
    if (equalsIgnoringCase(text.substr(at, 5), "tests")) return true;
  }
  return false;
}

std::string collapsed(std::string_view text) {
  return isCollapsed(text) ? std::string(text) : collapsedWhitespace(text);
}

// Entries of which one may repeat the other by the content rules share this.
std::string sourceGroupOf(const ActivityRecallEntry& entry) {
  return entry.sourceAppID.value_or("") + "\n" + entry.kind + "\n" + entry.subject;
}

ActivityExcerptCandidate candidateOf(const ActivityRecallEntry& entry) {
  ActivityExcerptCandidate candidate;
  candidate.detail.text = std::string(ActivityStory::statementText(entry.text));
  candidate.detail.sourceObservationIDs = entry.observationIDs;
  if (entry.kind != Kind::content) candidate.detail.evidenceKind = entry.kind;
  candidate.detail.sourceDocumentID = entry.sourceWindowID;
  candidate.subject = entry.subject;
  candidate.appName = entry.sourceAppID.value_or("");
  candidate.bundleID = entry.sourceAppID;
  candidate.windowID = entry.sourceWindowID;
  return candidate;
}

void absorb(ActivityRecallEntry& kept, const ActivityRecallEntry& repeat) {
  for (const Uuid& id : repeat.observationIDs) {
    auto& ids = kept.observationIDs;
    if (ids.size() < maximumMergedObservationIDs && std::find(ids.begin(), ids.end(), id) == ids.end()) {
      ids.push_back(id);
    }
  }
}

// Lower comes first when entries must be left out.
int classOf(const ActivityRecallEntry& entry) {
  if (isContentKind(entry.kind)) return 0;
  if (entry.kind == Kind::routineInteraction) return 1;
  if (entry.kind == Kind::contextAfterInteraction) return 2;
  return 3;
}

// The positions of the most important entries, at most `count`, in their own order.
std::vector<std::size_t> mostImportant(const std::vector<ActivityRecallEntry>& entries,
                                       const std::vector<std::size_t>& positions, std::size_t count) {
  struct Priority {
    int entryClass;
    std::int64_t rank;
    double recency;
    std::size_t position;
  };
  std::vector<Priority> priorities;
  priorities.reserve(positions.size());
  for (const std::size_t position : positions) {
    const ActivityRecallEntry& entry = entries[position];
    const int entryClass = classOf(entry);
    const std::int64_t rank =
        entryClass == 0 ? ActivitySemanticSelection::statementRank(ActivityStory::statementText(entry.text)) : 0;
    priorities.push_back({entryClass, rank, entry.observedAt.secondsSince1970(), position});
  }
  std::stable_sort(priorities.begin(), priorities.end(), [](const Priority& a, const Priority& b) {
    if (a.entryClass != b.entryClass) return a.entryClass < b.entryClass;
    if (a.entryClass == 0) return a.rank > b.rank;
    return a.recency > b.recency;
  });
  if (priorities.size() > count) priorities.resize(count);
  std::vector<std::size_t> chosen;
  chosen.reserve(priorities.size());
  for (const Priority& priority : priorities) chosen.push_back(priority.position);
  std::sort(chosen.begin(), chosen.end());
  return chosen;
}

std::vector<ActivityRecallEntry> mostImportantOf(const std::vector<ActivityRecallEntry>& entries, std::size_t count) {
  std::vector<std::size_t> all(entries.size());
  std::iota(all.begin(), all.end(), std::size_t{0});
  std::vector<ActivityRecallEntry> chosen;
  for (const std::size_t position : mostImportant(entries, all, count)) chosen.push_back(entries[position]);
  return chosen;
}

// Identities and texts are measured in characters, and one character may take many bytes; the
// list is measured as it is sent.
std::size_t encodedBytes(const std::vector<ActivityRecallEntry>& entries) {
  return ActivityWire::encode(entries).size();
}

class Merger {
 public:
  void add(const ActivityRecallEntry& entry) {
    const std::string key = deduplicationKey(entry);
    if (const auto found = byKey_.find(key); found != byKey_.end()) {
      ActivityRecallEntry& kept = kept_[found->second];
      if (isContentKind(entry.kind) || std::fabs(entry.observedAt - kept.observedAt) <= repeatSeconds) {
        absorb(kept, entry);
        return;
      }
    }
    if (isContentKind(entry.kind) && absorbedAsRepeat(entry)) return;
    byKey_[key] = kept_.size();
    kept_.push_back(entry);
  }

  std::vector<ActivityRecallEntry> result() && {
    std::vector<ActivityRecallEntry> bounded = std::move(kept_);
    if (bounded.size() > maximumEntries) bounded = mostImportantOf(bounded, maximumEntries);
    while (!bounded.empty() && encodedBytes(bounded) > maximumEncodedBytes) {
      bounded = mostImportantOf(bounded, bounded.size() - 1);
    }
    return bounded;
  }

 private:
  // A content entry kept for comparison. Only test and validation lines can repeat one another in
  // other words, so only they are prepared for the full comparison; the outcome is that of
  // `ActivityContentDeduplication::redundancy`.
  struct Comparable {
    std::size_t position;
    ActivityExcerptCandidate candidate;
    std::string wording;
    bool validationLike;
    std::optional<ActivityContentDeduplication::Prepared> prepared;

    const ActivityContentDeduplication::Prepared& preparedForm() {
      if (!prepared) prepared = ActivityContentDeduplication::Prepared::of(candidate);
      return *prepared;
    }
  };

  static bool repeats(Comparable& earlier, Comparable& incoming) {
    if (!ActivityContentDeduplication::isSameSource(earlier.candidate, incoming.candidate)) return false;
    if (earlier.wording == incoming.wording) return true;
    if (!earlier.validationLike || !incoming.validationLike) return false;
    return ActivityContentDeduplication::redundancy(earlier.preparedForm(), incoming.preparedForm()).has_value();
  }

  bool absorbedAsRepeat(const ActivityRecallEntry& entry) {
    ActivityExcerptCandidate candidate = candidateOf(entry);
    Comparable incoming{.position = kept_.size(),
                        .candidate = candidate,
                        .wording = collapsed(candidate.detail.text),
                        .validationLike = mentionsTests(candidate.detail.text),
                        .prepared = std::nullopt};
    auto& group = groups_[sourceGroupOf(entry)];
    for (auto& earlier : group) {
      if (repeats(earlier, incoming)) {
        absorb(kept_[earlier.position], entry);
        return true;
      }
    }
    group.push_back(std::move(incoming));
    return false;
  }

  std::vector<ActivityRecallEntry> kept_;
  std::unordered_map<std::string, std::size_t> byKey_;
  std::unordered_map<std::string, std::vector<Comparable>> groups_;
};

std::string contextLine(const ActivityRecallEntry& entry) {
  const std::string text = ActivityDisplayText::truncate(collapsedWhitespace(ActivityStory::statementText(entry.text)),
                                                         maximumTextCharacters);
  const std::string subject = collapsedWhitespace(entry.subject);
  return "• " + (subject.empty() ? text : subject + " — " + text);
}

std::string renderedContext(const std::vector<ActivityRecallEntry>& entries, const std::vector<std::size_t>& shown) {
  std::string text(contextHeader);
  for (const std::size_t position : shown) text += "\n" + contextLine(entries[position]);
  return text;
}

}  // namespace

bool isContentKind(std::string_view kind) {
  return kind == Kind::content || kind == Kind::draft || kind == Kind::clipboard;
}

std::string deduplicationKey(const ActivityRecallEntry& entry) {
  return entry.sourceAppID.value_or("") + "\n" + entry.sourceWindowID.value_or("") + "\n" + entry.kind + "\n" +
         collapsed(entry.subject) + "\n" + collapsed(entry.text);
}

std::vector<ActivityRetainedDetail> statementDetails(const ActivityObservation& observation) {
  const std::vector<ActivityObservationEvidence> evidence = {ActivityObservationEvidence::of(observation)};
  const std::vector<Statement> statements = statementsOf(evidence.front());
  std::vector<std::optional<ActivityRetainedDetail>> details;
  details.reserve(statements.size());
  for (const Statement& statement : statements) {
    details.push_back(ActivityRetainedDetails::withProvenanceAmong(
        evidence, statement.text, ActivityRetainedDetails::quoteOf(statement.text), evidence.front().interactionLine));
  }
  std::vector<ActivityRetainedDetail> kept;
  for (const std::size_t index : keptStatements(statements, details)) {
    if (auto& detail = details[index]) kept.push_back(std::move(*detail));
  }
  return kept;
}

ActivityRecallEntry contentEntry(const ActivityRetainedDetail& detail,
                                 const std::vector<ActivityObservation>& observations) {
  return contentEntry(detail, referencesTo(observations));
}

ActivityRecallEntry contentEntry(const ActivityRetainedDetail& detail, const ActivityObservationRefs& observations) {
  const ActivityObservationRefs cited = citedObservations(observations, detail.sourceObservationIDs);
  const bool needsSource = !detail.sourceSubject || !detail.sourceDocumentID;
  const auto source = needsSource ? ActivityDocumentAttribution::source(detail.text, detail.sourceBlockIDs, cited)
                                  : ActivityStatementSource{};
  const std::string kind = detail.evidenceKind == "draft"       ? std::string(Kind::draft)
                           : detail.evidenceKind == "clipboard" ? std::string(Kind::clipboard)
                                                                : std::string(Kind::content);

  ActivityRecallEntry entry;
  entry.evidenceBasis = kind == Kind::draft       ? ActivityEvidenceBasis::draft
                        : kind == Kind::clipboard ? ActivityEvidenceBasis::clipboard
                                                  : ActivityEvidenceBasis::visibleMaterial;
  entry.subject =
      ActivityDisplayText::truncate(detail.sourceSubject.value_or(source.subject), maximumSubjectCharacters);
  entry.text = std::string(statementPrefix) + detail.text;
  entry.kind = kind;
  entry.observationIDs = detail.sourceObservationIDs;
  if (!cited.empty()) {
    entry.observedAt = cited.front()->timestamp;
    for (const ActivityObservation* observation : cited)
      entry.observedAt = std::max(entry.observedAt, observation->timestamp);
    entry.sourceAppID = cited.front()->bundleID;
  } else if (!observations.empty()) {
    entry.observedAt = observations.back()->timestamp;
  }
  entry.sourceWindowID = detail.sourceDocumentID ? detail.sourceDocumentID : source.documentID;
  if (detail.sourceReferenceIDs && !detail.sourceReferenceIDs->empty()) {
    entry.sourceReferenceIDs = detail.sourceReferenceIDs;
  } else if (!source.sourceReferenceIDs.empty()) {
    entry.sourceReferenceIDs = source.sourceReferenceIDs;
  }
  return entry;
}

std::vector<ActivityRecallEntry> interactionEntries(const std::vector<ActivityObservation>& observations) {
  return interactionEntries(referencesTo(observations));
}

std::vector<ActivityRecallEntry> interactionEntries(const ActivityObservationRefs& observations) {
  const auto routine = ActivityRoutinePresentation::routineCategories(observations);
  std::vector<ActivityRecallEntry> entries;
  for (const ActivityObservation* observed : observations) {
    const ActivityObservation& observation = *observed;
    for (const auto& interaction : interactionsOf(observation)) {
      if (routine.contains(interaction.id) || isTypedOrCopied(interaction.kind) || isBlank(interaction.target))
        continue;
      entries.push_back(interactionEntry(observation, interaction));
    }
  }
  for (auto& entry : ActivityRoutinePresentation::routineEntries(observations)) entries.push_back(std::move(entry));
  return entries;
}

std::vector<ActivityRecallEntry> entries(const std::vector<ActivityObservation>& observations,
                                         const std::vector<ActivityRetainedDetail>& contentEntries) {
  return entries(observations, contentEntries, statementsOfAll(observations));
}

std::vector<ActivityRecallEntry> entries(const std::vector<ActivityObservation>& observations,
                                         const std::vector<ActivityRetainedDetail>& contentEntries,
                                         const std::vector<std::vector<ActivityRetainedDetail>>& statements) {
  return entries(referencesTo(observations), contentEntries, statements);
}

std::vector<ActivityRecallEntry> entries(const ActivityObservationRefs& observations,
                                         const std::vector<ActivityRetainedDetail>& contentEntries,
                                         const std::vector<std::vector<ActivityRetainedDetail>>& statements) {
  std::vector<ActivityRecallEntry> observed;
  for (const auto& details : statements) {
    for (const auto& detail : details) observed.push_back(contentEntry(detail, observations));
  }
  for (auto& entry : interactionEntries(observations)) observed.push_back(std::move(entry));
  std::vector<ActivityRecallEntry> given;
  given.reserve(contentEntries.size());
  for (const auto& detail : contentEntries) given.push_back(contentEntry(detail, observations));
  return mergeEntries(observed, given);
}

std::vector<ActivityRetainedDetail> contentEntries(const std::vector<ActivityObservation>& observations,
                                                   const std::vector<ActivityRecallEntry>& prior) {
  return contentEntries(observations, prior, statementsOfAll(observations));
}

std::vector<ActivityRetainedDetail> contentEntries(const std::vector<ActivityObservation>& observations,
                                                   const std::vector<ActivityRecallEntry>& prior,
                                                   const std::vector<std::vector<ActivityRetainedDetail>>& statements) {
  std::set<std::string> known;
  for (const auto& entry : prior) known.insert(wordingOf(entry));
  std::vector<ActivityRetainedDetail> fresh;
  for (const auto& details : statements) {
    for (const auto& detail : details) {
      if (!known.contains(wordingOf(detail))) fresh.push_back(detail);
    }
  }
  return ActivityRetainedDetails::selectDistinct({}, fresh, static_cast<std::int64_t>(maximumContentDetails),
                                                 observations);
}

std::vector<ActivityRecallEntry> mergeEntries(const std::vector<ActivityRecallEntry>& first,
                                              const std::vector<ActivityRecallEntry>& second) {
  std::vector<const ActivityRecallEntry*> all;
  all.reserve(first.size() + second.size());
  for (const auto& entry : first) all.push_back(&entry);
  for (const auto& entry : second) all.push_back(&entry);
  std::stable_sort(all.begin(), all.end(), [](const ActivityRecallEntry* a, const ActivityRecallEntry* b) {
    return a->observedAt < b->observedAt;
  });
  Merger merger;
  for (const ActivityRecallEntry* entry : all) merger.add(*entry);
  return std::move(merger).result();
}

std::vector<ActivityRecallEntry> markRepeats(std::vector<ActivityRecallEntry> entries,
                                             const std::vector<ActivityRecallEntry>& earlier) {
  std::set<std::string> wordings;
  std::set<std::string> contexts;
  for (const auto& entry : earlier) {
    wordings.insert(wordingOf(entry));
    contexts.insert(entry.sourceAppID.value_or("") + "\n" + entry.sourceWindowID.value_or("") + "\n" + entry.subject);
  }
  for (auto& entry : entries) {
    if (wordings.contains(wordingOf(entry))) entry.repeatedWording = true;
    if (contexts.contains(entry.sourceAppID.value_or("") + "\n" + entry.sourceWindowID.value_or("") + "\n" +
                          entry.subject)) {
      entry.repeatedContext = true;
    }
  }
  return entries;
}

std::string contextText(const std::vector<ActivityRecallEntry>& entries) {
  if (entries.empty()) return std::string(nothingObserved);
  std::vector<std::size_t> fresh;
  for (std::size_t position = 0; position < entries.size(); ++position) {
    if (!entries[position].repeatedWording.value_or(false)) fresh.push_back(position);
  }
  if (fresh.empty()) return std::string(nothingNew);

  std::vector<std::size_t> shown = mostImportant(entries, fresh, shownEntries);
  std::string text = renderedContext(entries, shown);
  while (hasMoreCharactersThan(text, maximumContextCharacters) && shown.size() > 1) {
    // Leave out the least important of those shown.
    shown = mostImportant(entries, shown, shown.size() - 1);
    text = renderedContext(entries, shown);
  }
  return text;
}

}  // namespace tessaryn::ActivityRecall
