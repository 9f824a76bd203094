#pragma once

#include <cstddef>
#include <stop_token>
#include <string_view>

#include "tessaryn/activity/diary/diary_request.hpp"
#include "tessaryn/activity/diary/diary_response.hpp"
#include "tessaryn/activity/synthesis/model_calls.hpp"
#include "tessaryn/activity/synthesis/narrative_evidence.hpp"
#include "tessaryn/activity/synthesis/narrative_prompts.hpp"

namespace tessaryn::ActivityNarrativeSynthesis {

// A short, source-linked diary narrative written by a model handed in as functions. Every claim
// passes two passes: WRITE, in which the model reads a packet of numbered evidence and proposes
// claims citing its "E" references, and VERIFY, one per claim that survives the local screening, in
// which the model sees only that claim and the candidates it cites. When the evidence needs several
// packets, each is written as a partial packet and the verified claims become the next stage's
// evidence, until one packet holds it all.

inline constexpr std::size_t maximumDayCandidates = 8192;
inline constexpr std::size_t maximumWindowCandidates = 320;
inline constexpr std::size_t maximumFinalClaims = 8;
/// A claim may cite at most this many nodes of its packet.
inline constexpr std::size_t maximumClaimReferences = 16;
/// Stages after the first; a tenth that still needs several packets fails.
inline constexpr std::size_t maximumRepackings = 9;

/// The number of claims a WRITE pass may return for a packet of `nodes` nodes: 8 for the only
/// packet of a stage, else half the nodes (at least one, at most four).
std::size_t claimLimit(std::size_t nodes, bool onlyPacket);

/// The narrative of the request's candidates: an answer with the request's revision, no chosen
/// facts, the verified claims (at most 8, each citing candidate IDs in ascending order), the context's
/// revision, the label and the counts of rejected claims and model calls. Claims that could not be
/// stored against the candidates as diary facts (more than 192 of them, or attempts told as done)
/// are rejected like any that fails the screening. Throws `ActivityProcessingFailure` with
/// `noEvidence` (no candidates, too many for the level, repeated IDs, a context over 6000
/// characters), `contextLimit` (evidence or a VERIFY prompt that will not fit, stages that do not
/// shrink it within nine repackings) or `invalidResponse` (more claims than asked for, a VERIFY
/// answer other than [] or [0], a stage without a supported claim); what the functions throw passes
/// unchanged, and `Cancelled` once a stop is requested.
ActivityDiaryResponse synthesize(const ActivityDiaryRequest& request, std::string_view model,
                                 const ActivityPromptFits& fits, const ActivityNarrativeWriting& write,
                                 const ActivityNarrativeVerification& verify, const std::stop_token& stop);

}  // namespace tessaryn::ActivityNarrativeSynthesis
