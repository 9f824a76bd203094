#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tessaryn/activity/blocks/excerpt_candidate.hpp"
#include "tessaryn/activity/records/observation.hpp"

/// The excerpts of a batch that a selection model may choose from: captured statements, drafts and
/// clipboard text, each a retained detail that the batch's observations and source text support.
namespace tessaryn::ActivityExcerptSelection {

/// Candidate IDs are "C1", "C2"...: never those of earlier batches ("P1") or earlier periods ("H1").
inline constexpr std::string_view candidateIDPrefix = "C";
/// Of the IDs a model answers, only the first 16 are read and at most 4 are taken.
inline constexpr std::size_t consideredIDs = 16;
inline constexpr std::size_t selectedIDs = 4;

/// What a selection model is told before it sees the candidates.
extern const std::string_view instructions;

struct PreparedCandidates {
  std::vector<ActivityExcerptCandidate> candidates;
  std::size_t dropped = 0;  ///< Candidates left out as repeats, resolved problems or old status lines.
};

/// The candidates in their order of first appearance without repeats: one that repeats an accepted
/// one from the same source is dropped and one that covers an accepted one takes its place; a
/// failing test count that a later count from the same source reports as passing is dropped as a
/// resolved problem, and a test count that a later one from the same source replaces as an old
/// status line.
PreparedCandidates preparedCandidates(const std::vector<ActivityExcerptCandidate>& candidates);

/// The candidates of a batch: its captured sentences and its typed or copied text, in capture
/// order, each kept when its detail with provenance is supported by the observations and
/// `sourceText` (the text the model is shown), prepared as above; over `limit`, the highest ranked
/// in capture order; then in order while their texts fit `characterLimit` characters together.
/// Numbered "C1", "C2"... in the order returned.
std::vector<ActivityExcerptCandidate> candidates(const std::vector<ActivityObservation>& observations,
                                                 std::string_view sourceText, std::size_t limit,
                                                 std::int64_t characterLimit);

/// One line for each candidate, "[C1] subject · app: text", under a header that calls them quoted
/// data.
std::string candidatePrompt(const std::vector<ActivityExcerptCandidate>& candidates);

struct Resolution {
  std::vector<ActivityRetainedDetail> details;  ///< At most 4, in the order chosen.
  std::int64_t unresolved = 0;                  ///< Distinct IDs among the first 16 that name no candidate.
};

/// The details of the candidates that the chosen IDs name: the first 16 IDs, each once.
Resolution resolveSelection(const std::vector<std::string>& ids,
                            const std::vector<ActivityExcerptCandidate>& candidates);

}  // namespace tessaryn::ActivityExcerptSelection
