#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stop_token>
#include <string_view>
#include <vector>

#include "tessaryn/activity/diary/diary_request.hpp"
#include "tessaryn/activity/diary/memory_response.hpp"
#include "tessaryn/activity/synthesis/memory_evidence.hpp"
#include "tessaryn/activity/synthesis/memory_finishing.hpp"
#include "tessaryn/activity/synthesis/memory_prompts.hpp"
#include "tessaryn/activity/synthesis/model_calls.hpp"
#include "tessaryn/activity/synthesis/packet_packing.hpp"

namespace tessaryn::ActivityMemorySynthesis {

// The work-history memory of one window, written by a model handed in as functions. The evidence
// is cut into packets that each fit the model. When one packet holds it all, one final pass writes
// the memory; otherwise each packet is written as a partial packet, the partial drafts' items, open
// items and entities become the next stage's evidence, and stages repeat until one packet remains.
// Every draft is finished (cleaned, resolved and screened) before it is used.

inline constexpr std::size_t maximumDayCandidates = 8192;
inline constexpr std::size_t maximumWindowCandidates = 320;
/// Stages of partial passes after the first; an eighth that still needs several packets fails.
inline constexpr std::size_t maximumRepackings = 7;

/// The packets of `nodes`, each tested as the final prompt of the whole request would be (its
/// instructions, background and timeline included). Throws `ActivityProcessingFailure`
/// (`contextLimit`) when a node does not fit on its own, and whatever `fits` throws.
std::vector<std::span<const Node>> pack(std::span<const Node> nodes, const ActivityDiaryRequest& request,
                                        const ActivityPromptFits& fits, const std::stop_token& stop);

/// The nodes of a finished partial draft: its section items under their headings, its open items,
/// and its entities that cite evidence. Its title, description, summary and prior context are not
/// carried on.
std::vector<Node> partialNodes(const ActivityMemoryDraft& finished);

/// The memory of the request's candidates. Throws `ActivityProcessingFailure` with `noEvidence`
/// (no candidates, too many for the level — 8192 for a day, 320 otherwise — repeated IDs, or a
/// context over 6000 characters), `contextLimit` (evidence that will not fit, or stages that do not
/// shrink it within seven repackings) or `invalidResponse` (a final draft with no section and no
/// open item, or one that would not make a valid memory); what `fits` and `generate` throw passes
/// unchanged, and `Cancelled` once a stop is requested. At most one call is in flight at a time.
ActivityMemoryResponse synthesize(const ActivityDiaryRequest& request, std::string_view model,
                                  const ActivityPromptFits& fits, const ActivityMemoryGeneration& generate,
                                  const std::stop_token& stop);

/// The body of `synthesize`, for callers that wrap the generation.
ActivityMemoryResponse run(const ActivityDiaryRequest& request, std::string_view model, const ActivityPromptFits& fits,
                           const ActivityMemoryGeneration& generate, const std::stop_token& stop);

}  // namespace tessaryn::ActivityMemorySynthesis
