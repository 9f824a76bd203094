#pragma once

#include <cstdint>
#include <stop_token>
#include <string_view>
#include <vector>

#include "tessaryn/activity/blocks/excerpt_candidate.hpp"
#include "tessaryn/activity/diary/diary_request.hpp"
#include "tessaryn/activity/diary/diary_response.hpp"
#include "tessaryn/activity/diary/narrative_draft.hpp"
#include "tessaryn/activity/evidence/semantic_selection_plan.hpp"
#include "tessaryn/platform/language_model/language_model.hpp"

/// The calls of the on-device model. Each is one session of its own with temperature 0, a fixed
/// cap on the answer and a shape the answer must have; the model never answers in free text.
///
/// Where a model can count tokens, a prompt is measured against its window before it is sent, with
/// room left for the answer; where it cannot, the calls that check go ahead and a model whose
/// window is passed fails on its own. Errors of the model pass unchanged unless said otherwise.
namespace tessaryn::ActivityLocalSummarizer {

/// What the repeat comparison is told before it sees two excerpts.
extern const std::string_view repeatInstructions;

/// "available" or "unavailable". Fails only with Cancelled, once `stop` is requested while the
/// model's availability is probed.
std::string_view availabilityStatus(LanguageModel& model, const std::stop_token& stop);

/// Throws `ActivityProcessingFailure` (modelUnavailable) unless the model is available, or
/// Cancelled once `stop` is requested while that is probed.
void requireAvailable(LanguageModel& model, const std::stop_token& stop);

/// The window assumed for a model that does not tell its own.
inline constexpr std::int64_t assumedContextTokens = 4096;
/// Room left for the short answers of comparisons and selections.
inline constexpr std::int64_t shortAnswerReserve = 512;
/// Room left for a narrative, whose writer may answer with 1400 tokens.
inline constexpr std::int64_t narrativeReserve = 1600;
/// However small the window, a prompt of this many tokens is allowed.
inline constexpr std::int64_t smallestBudget = 256;
/// Where tokens cannot be counted, the bytes of a narrative prompt that fit.
inline constexpr std::size_t narrativeBytesWithoutCount = 6500;

/// The tokens a prompt may take: the window less `reserve`, never less than 256.
std::int64_t tokenBudget(LanguageModel& model, std::int64_t reserve);

/// Whether the second excerpt repeats the first. Throws modelUnavailable, and contextLimit when the
/// model counts the instructions and prompt past its short-answer budget.
ActivitySemanticComparison compareExcerpts(LanguageModel& model, const ActivityExcerptCandidate& first,
                                           const ActivityExcerptCandidate& second, const std::stop_token& stop);

/// At most four candidate IDs as the model picks them, unchecked; none and no call for no candidates.
std::vector<std::string> chooseExcerptIDs(LanguageModel& model, const std::vector<ActivityExcerptCandidate>& candidates,
                                          const std::stop_token& stop);

/// Zero to six of the request's facts, shown as "F0", "F1"... by position; when the model counts
/// tokens, the weakest facts between the first and the last are left out until the prompt fits.
/// Throws modelUnavailable; contextLimit when fewer than three facts are left and it still does not
/// fit; invalidResponse for an answer that names a fact not offered, or one twice.
ActivityDiaryResponse selectDiaryFacts(LanguageModel& model, const ActivityDiaryRequest& request,
                                       const std::stop_token& stop);

/// Whether a narrative prompt leaves room for the narrative: by tokens where the model counts them,
/// else by its UTF-8 bytes (at most 6500). Makes no model call.
bool fitsContext(LanguageModel& model, std::string_view prompt, const std::stop_token& stop);

/// The claims of one writing pass, as the model wrote them.
std::vector<ActivityNarrativeDraftClaim> writeNarrative(LanguageModel& model, std::string_view instructions,
                                                        std::string_view prompt, const std::stop_token& stop);

/// The claim numbers that one checking pass found supported, as the model gave them.
std::vector<std::int64_t> verifyNarrative(LanguageModel& model, std::string_view instructions, std::string_view prompt,
                                          const std::stop_token& stop);

}  // namespace tessaryn::ActivityLocalSummarizer
