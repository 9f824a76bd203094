#include "tessaryn/activity/evidence/retained_details.hpp"

#include <algorithm>
#include <array>
#include <set>

#include "tessaryn/activity/evidence/captured_sentence.hpp"
#include "tessaryn/activity/evidence/content_deduplication.hpp"
#include "tessaryn/activity/evidence/document_attribution.hpp"
#include "tessaryn/activity/evidence/evidence_quality.hpp"
#include "tessaryn/activity/evidence/rewording_verdict.hpp"
#include "tessaryn/activity/evidence/semantic_selection.hpp"
#include "tessaryn/activity/policy/browser_content_policy.hpp"
#include "tessaryn/activity/sources/source_reference.hpp"
#include "tessaryn/activity/text/capture_excerpt.hpp"
#include "tessaryn/activity/text/statement_checks.hpp"
#include "tessaryn/activity/text/useful_statement.hpp"
#include "tessaryn/foundation/text/graphemes.hpp"
#include "tessaryn/foundation/text/unicode_properties.hpp"
#include "tessaryn/foundation/text/utf8.hpp"
#include "tessaryn/foundation/text/white_space.hpp"
#include "tessaryn/foundation/text/words.hpp"

namespace tessaryn::ActivityRetainedDetails {
namespace {

using Kind = ActivityInteraction::Kind;

constexpr auto sentenceEnds = std::to_array<std::string_view>({".", "。", "!", "?", "！", "？"});
// A sentence end this early would leave too little of a long statement.
constexpr std::size_t fewestCharactersBeforeSentenceEnd = 100;

// Typed or copied text kept exactly as it was typed or copied.
constexpr std::size_t fewestExactCharacters = 2;
constexpr std::size_t mostExactCharacters = 200;
// A visible statement needs a quote long enough to be found only where it was really seen.
constexpr std::size_t fewestQuoteCharacters = 24;
constexpr std::size_t fewestCompactQuoteCharacters = 12;

// The separator between two excerpts of a visible excerpt.
constexpr std::int64_t separatorCharacters = 1;

// Role variety when choosing: a limit of six or more leaves one place for a second of a role.
constexpr std::int64_t varietyLimit = 6;
constexpr std::int64_t varietyPlaces = 5;

bool holdsLineBreak(std::string_view text) {
  for (const char32_t c : CodePoints(text)) {
    if (isNewline(c)) return true;
  }
  return false;
}

bool holds(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

const std::vector<ActivityInteraction>& interactionsOf(const ActivityObservation& observation) {
  static const std::vector<ActivityInteraction> none;
  return observation.interactions ? *observation.interactions : none;
}

bool isTypedOrCopied(Kind kind) {
  return kind == Kind::draft || kind == Kind::clipboardCopy || kind == Kind::clipboardPaste;
}

std::optional<std::vector<std::string>> referenceIDsOf(const std::vector<const ActivityObservation*>& observations) {
  std::vector<ActivitySourceReference> references;
  for (const ActivityObservation* observation : observations) {
    if (observation->sourceReferences) {
      references.insert(references.end(), observation->sourceReferences->begin(), observation->sourceReferences->end());
    }
  }
  if (references.empty()) return std::nullopt;
  std::vector<std::string> ids;
  for (const auto& reference : ActivitySourceReference::merged(references)) ids.push_back(reference.id);
  return ids;
}

std::vector<Uuid> idsOf(const std::vector<const ActivityObservation*>& observations) {
  std::vector<Uuid> ids;
  ids.reserve(observations.size());
  for (const ActivityObservation* observation : observations) ids.push_back(observation->id);
  return ids;
}

// --- Route 1: the exact typed or copied text ---

bool hasPayload(const ActivityObservation& observation, std::string_view quote, std::optional<Kind> kind) {
  const auto& interactions = interactionsOf(observation);
  return std::any_of(interactions.begin(), interactions.end(), [&](const ActivityInteraction& interaction) {
    return interaction.payload == quote && (!kind || interaction.kind == *kind);
  });
}

std::optional<ActivityRetainedDetail> exactTypedOrCopied(std::string_view text, std::string_view quote,
                                                         const std::vector<ActivityObservationEvidence>& observations,
                                                         std::string_view sourceText) {
  const std::size_t length = characterCount(quote);
  if (text != quote || length < fewestExactCharacters || length > mostExactCharacters) return std::nullopt;
  if (holdsLineBreak(quote) || !holds(sourceText, quote)) return std::nullopt;
  std::vector<const ActivityObservation*> collected;
  for (const auto& evidence : observations) {
    if (hasPayload(*evidence.observation, quote, std::nullopt)) collected.push_back(evidence.observation);
  }
  if (collected.empty()) return std::nullopt;

  ActivityRetainedDetail detail = plain(text, idsOf(collected));
  const bool drafted = std::any_of(collected.begin(), collected.end(), [&](const ActivityObservation* observation) {
    return hasPayload(*observation, quote, Kind::draft);
  });
  detail.evidenceKind = drafted ? "draft" : "clipboard";
  detail.sourceReferenceIDs = referenceIDsOf(collected);
  return detail;
}

// --- Route 2: visible evidence ---

bool hasLongEnoughQuote(std::string_view quote) {
  const std::size_t length = characterCount(quote);
  if (length >= fewestQuoteCharacters) return true;
  return length >= fewestCompactQuoteCharacters && ActivityFactualChecks::isCompactWorkStatus(quote);
}

bool mayBeRetained(std::string_view text, std::string_view quote, std::string_view sourceText) {
  return ActivityRecall::isUsefulStatement(text) &&
         !hasMoreCharactersThan(text, static_cast<std::size_t>(maximumTextCharacters)) &&
         ActivityFactualChecks::isRetainableStatement(text) && hasLongEnoughQuote(quote) &&
         !hasMoreCharactersThan(quote, quoteCharacters) && !holdsLineBreak(quote) && holds(sourceText, quote);
}

std::optional<std::vector<Uuid>> blocksHolding(std::string_view quote,
                                               const std::vector<const ActivityObservation*>& observations) {
  std::vector<Uuid> ids;
  for (const ActivityObservation* observation : observations) {
    if (!observation->textEvidence) continue;
    for (const auto& block : observation->textEvidence->blocks) {
      if (ids.size() < maximumBlockIDs && holds(block.text, quote)) ids.push_back(block.id);
    }
  }
  if (ids.empty()) return std::nullopt;
  return ids;
}

// The last interaction that carried the quote decides: typed as a draft, or copied or pasted.
std::optional<std::string> evidenceKindOf(std::string_view quote,
                                          const std::vector<const ActivityObservation*>& observations) {
  std::optional<std::string> kind;
  for (const ActivityObservation* observation : observations) {
    for (const auto& interaction : interactionsOf(*observation)) {
      if (interaction.payload && holds(*interaction.payload, quote)) {
        kind = interaction.kind == Kind::draft ? "draft" : "clipboard";
      }
    }
  }
  return kind;
}

std::optional<ActivityRetainedDetail> visibleStatement(std::string_view text, std::string_view quote,
                                                       const std::vector<ActivityObservationEvidence>& observations,
                                                       std::string_view sourceText) {
  if (!mayBeRetained(text, quote, sourceText)) return std::nullopt;
  std::vector<const ActivityObservation*> supporting;
  for (const auto& evidence : observations) {
    if (isSupported(text, quote, evidence, sourceText)) supporting.push_back(evidence.observation);
  }
  if (supporting.empty()) return std::nullopt;

  ActivityRetainedDetail detail = plain(text, idsOf(supporting));
  detail.sourceBlockIDs = blocksHolding(quote, supporting);
  const auto source = ActivityDocumentAttribution::source(quote, detail.sourceBlockIDs, supporting);
  detail.sourceSubject = source.subject;
  detail.sourceDocumentID = source.documentID;
  if (!source.sourceReferenceIDs.empty()) detail.sourceReferenceIDs = source.sourceReferenceIDs;
  detail.evidenceKind = evidenceKindOf(quote, supporting);
  return detail;
}

// --- Restating ---

constexpr auto leadingArticles = std::to_array<std::string_view>({"The ", "the ", "An ", "an ", "A ", "a "});
constexpr auto listingVerbs = std::to_array<std::string_view>({"requires", "lists", "contains"});

std::string withoutLeadingArticle(std::string sentence) {
  for (const std::string_view article : leadingArticles) {
    if (!sentence.starts_with(article)) continue;
    if (sentence.size() > article.size() && isLowercase(decodeCodePoint(sentence, article.size()).value)) {
      sentence.erase(0, article.size());
    }
    return sentence;
  }
  return sentence;
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

std::string withoutListedArticles(std::string sentence) {
  for (const std::string_view verb : listingVerbs) {
    for (const std::string_view article : {std::string_view("a"), std::string_view("an")}) {
      const std::string spaced = " " + std::string(verb) + " ";
      replaceAll(sentence, spaced + std::string(article) + " ", spaced);
    }
  }
  return sentence;
}

bool isPartial(const ActivityObservation& observation) {
  return observation.captureLimited.value_or(false) || observation.captureMethod == ActivityCaptureMethod::localOCR;
}

// --- Choosing ---

std::vector<std::size_t> outsideIn(std::size_t count) {
  std::vector<std::size_t> order;
  if (count == 0) return order;
  std::size_t low = 0;
  std::size_t high = count - 1;
  while (low <= high) {
    order.push_back(low);
    if (high != low) order.push_back(high);
    low += 1;
    if (high == 0) break;
    high -= 1;
  }
  return order;
}

std::vector<ActivityRetainedDetail> chosen(const std::vector<ActivityRetainedDetail>& kept, std::int64_t limit) {
  const auto wanted = static_cast<std::size_t>(limit);
  std::vector<std::size_t> order = outsideIn(kept.size());
  std::vector<std::int64_t> ranks(kept.size());
  for (std::size_t index = 0; index < kept.size(); ++index) {
    ranks[index] = ActivitySemanticSelection::statementRank(kept[index].text);
  }
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return ranks[a] > ranks[b]; });

  std::set<std::size_t> picked;
  std::set<std::string_view> roles;
  const std::size_t varied = static_cast<std::size_t>(limit < varietyLimit ? limit : varietyPlaces);
  for (const std::size_t position : order) {
    if (picked.size() >= varied) break;
    if (roles.insert(ActivitySemanticSelection::roleLabel(kept[position].text)).second) picked.insert(position);
  }
  for (const std::size_t position : order) {
    if (picked.size() >= wanted) break;
    picked.insert(position);
  }
  std::vector<ActivityRetainedDetail> result;
  result.reserve(picked.size());
  for (const std::size_t position : picked) result.push_back(kept[position]);
  return result;
}

bool isTypedOrCopiedDetail(const ActivityRetainedDetail& detail) {
  return detail.evidenceKind == "draft" || detail.evidenceKind == "clipboard";
}

}  // namespace

std::string limitedText(std::string_view text) {
  const std::size_t limit = static_cast<std::size_t>(maximumTextCharacters);
  if (!hasMoreCharactersThan(text, limit)) return std::string(text);
  const std::string_view head = characterPrefix(text, limit);
  std::optional<std::size_t> sentenceEnd;
  std::size_t index = 0;
  for (auto it = Characters(head).begin(); it != std::default_sentinel; ++it, ++index) {
    const std::string_view character = *it;
    const bool isEnd = std::find(sentenceEnds.begin(), sentenceEnds.end(), character) != sentenceEnds.end();
    if (isEnd && index >= fewestCharactersBeforeSentenceEnd) sentenceEnd = it.offset() + character.size();
  }
  if (sentenceEnd) return std::string(head.substr(0, *sentenceEnd));
  if (const auto space = lastWhitespaceCharacter(head)) return std::string(head.substr(0, *space)) + "…";
  return std::string(head);
}

std::string_view quoteOf(std::string_view text) { return characterPrefix(text, quoteCharacters); }

ActivityRetainedDetail plain(std::string_view text, const std::vector<Uuid>& observationIDs) {
  ActivityRetainedDetail detail;
  detail.text = limitedText(text);
  const std::size_t kept = std::min(observationIDs.size(), maximumObservationIDs);
  detail.sourceObservationIDs.assign(observationIDs.begin(),
                                     observationIDs.begin() + static_cast<std::ptrdiff_t>(kept));
  return detail;
}

std::optional<ActivityRetainedDetail> withProvenance(std::string_view text, std::string_view quote,
                                                     const ActivityObservationRefs& observations,
                                                     std::string_view sourceText) {
  return withProvenanceAmong(ActivityObservationEvidence::of(observations), text, quote, sourceText);
}

std::optional<ActivityRetainedDetail> withProvenanceAmong(const std::vector<ActivityObservationEvidence>& observations,
                                                          std::string_view text, std::string_view quote,
                                                          std::string_view sourceText) {
  const std::string_view trimmedQuote = trimmed(quote);
  if (auto exact = exactTypedOrCopied(text, trimmedQuote, observations, sourceText)) return exact;
  return visibleStatement(text, trimmedQuote, observations, sourceText);
}

bool isSupported(std::string_view text, std::string_view quote, const ActivityObservationEvidence& evidence,
                 std::string_view sourceText) {
  const ActivityObservation& observation = *evidence.observation;
  if (ActivityBrowserContentPolicy::isInterfaceLine(text, observation.bundleID)) return false;
  const auto& interactions = interactionsOf(observation);
  const bool typedOrCopied = std::any_of(interactions.begin(), interactions.end(), [&](const auto& interaction) {
    return isTypedOrCopied(interaction.kind) && interaction.payload && holds(*interaction.payload, quote);
  });
  if (!typedOrCopied && ActivityEvidenceQuality::isSyntheticLine(text, observation.bundleID)) return false;

  const bool noVisibleText =
      observation.mainTextCharacters == 0 && observation.substantiveTextCharacters.value_or(0) <= 0;
  const bool anyPayload = std::any_of(interactions.begin(), interactions.end(),
                                      [](const auto& interaction) { return interaction.payload.has_value(); });
  if (noVisibleText && !anyPayload) return false;

  const std::string& evidenceText = typedOrCopied ? evidence.interactionLine : evidence.cleanedText;
  const auto sentence =
      ActivityFactualChecks::capturedSentence(quote, evidenceText, sourceText, isPartial(observation));
  if (!sentence) return false;
  return ActivityFactualChecks::isRetainableStatement(*sentence) && ActivityRecall::isUsefulStatement(*sentence) &&
         ActivityFactualChecks::rewordingVerdict(text, *sentence) == ActivityRewordingVerdict::sameWords;
}

std::optional<ActivityRetainedDetail> restated(std::string_view statement, const ActivityObservationRefs& observations,
                                               std::string_view sourceText) {
  const auto prepared = ActivityObservationEvidence::of(observations);
  for (const auto& evidence : prepared) {
    const auto sentence = ActivityFactualChecks::capturedSentence(trimmed(statement), evidence.cleanedText, sourceText,
                                                                  isPartial(*evidence.observation));
    if (!sentence || !ActivityFactualChecks::isRetainableStatement(*sentence)) continue;
    const std::string restatedText = withoutListedArticles(withoutLeadingArticle(*sentence));
    if (hasMoreCharactersThan(restatedText, static_cast<std::size_t>(maximumTextCharacters))) continue;
    if (auto detail = withProvenanceAmong(prepared, restatedText, statement, sourceText)) return detail;
  }
  return std::nullopt;
}

std::vector<ActivityRetainedDetail> selectDistinct(const std::vector<ActivityRetainedDetail>& first,
                                                   const std::vector<ActivityRetainedDetail>& second,
                                                   std::int64_t limit,
                                                   const std::vector<ActivityObservation>& context) {
  if (limit < 1) return {};
  return chosenDetails(distinctDetails(first, second, context), limit);
}

std::vector<ActivityRetainedDetail> distinctDetails(const std::vector<ActivityRetainedDetail>& first,
                                                    const std::vector<ActivityRetainedDetail>& second,
                                                    const std::vector<ActivityObservation>& context) {
  using ActivityContentDeduplication::Prepared;
  using ActivityContentDeduplication::Survivor;
  const ActivityObservationRefs observations = referencesTo(context);
  std::vector<ActivityRetainedDetail> kept;
  std::vector<Prepared> keptPrepared;
  auto consider = [&](const ActivityRetainedDetail& detail) {
    if (!isTypedOrCopiedDetail(detail) && ActivitySemanticSelection::isBoilerplate(detail.text)) return;
    Prepared prepared = Prepared::of(ActivityContentDeduplication::excerptCandidate(detail, observations));
    for (std::size_t index = 0; index < kept.size(); ++index) {
      const auto survivor = ActivityContentDeduplication::redundancy(keptPrepared[index], prepared);
      if (!survivor) continue;
      if (*survivor == Survivor::second) {
        kept[index] = detail;
        keptPrepared[index] = std::move(prepared);
      }
      return;
    }
    kept.push_back(detail);
    keptPrepared.push_back(std::move(prepared));
  };
  for (const auto& detail : first) consider(detail);
  for (const auto& detail : second) consider(detail);
  return kept;
}

std::vector<ActivityRetainedDetail> chosenDetails(const std::vector<ActivityRetainedDetail>& distinct,
                                                  std::int64_t limit) {
  if (limit < 1) return {};
  if (distinct.size() <= static_cast<std::size_t>(limit)) return distinct;
  return chosen(distinct, limit);
}

std::string visibleExcerpt(const std::vector<ActivityRetainedDetail>& details, std::int64_t limit) {
  if (details.empty()) return {};
  std::vector<std::int64_t> needs;
  needs.reserve(details.size());
  for (const auto& detail : details) needs.push_back(static_cast<std::int64_t>(characterCount(detail.text)));
  const std::int64_t separators = separatorCharacters * static_cast<std::int64_t>(details.size() - 1);
  const std::int64_t budget = std::max<std::int64_t>(limit - separators, 0);
  const auto allotments = ActivityCaptureExcerpt::allocate(needs, budget);

  std::string excerpt;
  for (std::size_t index = 0; index < details.size(); ++index) {
    if (index > 0) excerpt += '\n';
    excerpt += ActivityCaptureExcerpt::excerpt(details[index].text, allotments[index]);
  }
  return excerpt;
}

}  // namespace tessaryn::ActivityRetainedDetails
