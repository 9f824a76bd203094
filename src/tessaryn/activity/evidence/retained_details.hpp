#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaryn/activity/blocks/retained_detail.hpp"
#include "tessaryn/activity/evidence/observation_evidence.hpp"
#include "tessaryn/activity/records/observation.hpp"
#include "tessaryn/foundation/text/temporary_text.hpp"

/// Building, checking, choosing and showing retained details: short statements kept from a period
/// of captured activity with the proof of where they were seen. Characters are user-perceived
/// characters.
namespace tessaryn::ActivityRetainedDetails {

inline constexpr std::int64_t maximumTextCharacters = 300;
inline constexpr std::size_t maximumObservationIDs = 3;
inline constexpr std::size_t maximumBlockIDs = 12;
/// The part of a statement that must be found in the evidence, as the recall and excerpt
/// builders pass it.
inline constexpr std::size_t quoteCharacters = 240;

/// The statement within 300 characters: whole when it fits; else its first 300 characters up to
/// the last sentence end when more than 99 characters precede that; else cut before the last white
/// space with "…"; else the 300 characters as they are.
std::string limitedText(std::string_view text);

/// The first 240 characters of a statement.
std::string_view quoteOf(std::string_view text);
template <TemporaryString Text>
std::string_view quoteOf(Text&&) = delete;

/// The plain detail: the statement within 300 characters and the first three observation IDs.
ActivityRetainedDetail plain(std::string_view text, const std::vector<Uuid>& observationIDs);

/// The detail of a statement that the observations and the source text really support, or nothing.
/// Typed or copied text is kept when it is exactly an interaction's payload (kind "draft" or
/// "clipboard"). Otherwise the statement must be useful, retainable and at most 300 characters,
/// its trimmed quote long enough, on one line and in the source text, and some observation must
/// show it as a captured sentence with the same words; the detail then names the supporting
/// observations, the blocks that hold the quote, its document attribution and its evidence kind.
std::optional<ActivityRetainedDetail> withProvenance(std::string_view text, std::string_view quote,
                                                     const ActivityObservationRefs& observations,
                                                     std::string_view sourceText);
/// The same over observations whose texts are already worked out.
std::optional<ActivityRetainedDetail> withProvenanceAmong(const std::vector<ActivityObservationEvidence>& observations,
                                                          std::string_view text, std::string_view quote,
                                                          std::string_view sourceText);

/// Whether one observation shows the statement (`quote` is its trimmed quote): not as browser
/// interface or a synthetic line, and as a captured sentence of its evidence (its interaction line
/// when it typed or copied the quote) that is retainable, useful and has the same words.
bool isSupported(std::string_view text, std::string_view quote, const ActivityObservationEvidence& observation,
                 std::string_view sourceText);

/// The detail of a statement restated from the captured sentence that holds it: the first
/// observation whose sentence is retainable gives the sentence, with a leading lower-case article
/// and the article after "requires", "lists" and "contains" dropped, kept when it has at most 300
/// characters and the observations support it.
std::optional<ActivityRetainedDetail> restated(std::string_view statement, const ActivityObservationRefs& observations,
                                               std::string_view sourceText);

/// Distinct details of two lists joined in order, at most `limit`: boilerplate dropped (drafts and
/// clipboard text kept), a detail that repeats a kept one dropped and one that covers a kept one
/// put in its place; over the limit, the highest ranked are chosen from both ends inwards with one
/// of each role first, and returned in their kept order. `context` is the period's observations.
std::vector<ActivityRetainedDetail> selectDistinct(const std::vector<ActivityRetainedDetail>& first,
                                                   const std::vector<ActivityRetainedDetail>& second,
                                                   std::int64_t limit, const std::vector<ActivityObservation>& context);

/// The first half of `selectDistinct`: the distinct details of both lists, in kept order.
std::vector<ActivityRetainedDetail> distinctDetails(const std::vector<ActivityRetainedDetail>& first,
                                                    const std::vector<ActivityRetainedDetail>& second,
                                                    const std::vector<ActivityObservation>& context);

/// The second half: the details whole when there are at most `limit`, else the chosen `limit`.
std::vector<ActivityRetainedDetail> chosenDetails(const std::vector<ActivityRetainedDetail>& distinct,
                                                  std::int64_t limit);

/// The details' texts, each shortened to its fair share of `limit` around the visible-excerpt
/// marker, joined with line feeds.
std::string visibleExcerpt(const std::vector<ActivityRetainedDetail>& details, std::int64_t limit);

}  // namespace tessaryn::ActivityRetainedDetails
