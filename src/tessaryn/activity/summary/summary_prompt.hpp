#pragma once

#include <cstdint>
#include <string>

#include "tessaryn/activity/records/observation_prompt.hpp"
#include "tessaryn/activity/records/summary_request.hpp"
#include "tessaryn/foundation/core/date.hpp"

/// How a batch request is shown to a summariser: a fixed batch header, the labelled background of
/// an earlier related period and of the earlier batches, then the batch's observations as quoted
/// source data. Characters are user-perceived characters.
namespace tessaryn::ActivitySummaryPrompt {

inline constexpr std::int64_t defaultCharacterLimit = 3000;
/// The whole prompt's room; what the sections take is not given to the observations.
inline constexpr std::int64_t promptCharacters = 6000;

/// A time as every prompt shows it: "2026-12-18T09:03:06Z".
std::string timestampText(Date date);

/// The prompt of a request, with the observation characters that did not fit. The observations get
/// at most `characterLimit` characters (a negative limit counts as 0), and no more than what the
/// header and sections leave of 6000.
ActivityPromptText prompt(const ActivitySummaryRequest& request, std::int64_t characterLimit = defaultCharacterLimit);

}  // namespace tessaryn::ActivitySummaryPrompt
