#pragma once

#include <cstdint>
#include <string_view>

/// How much a captured statement says about work. Reasons, blockers, decisions, outcomes,
/// identifiers and instructions raise the score; confirmations, status lines and pleasantries
/// score 0, which makes a statement worthless everywhere. Capture orders text blocks by it and the
/// recall noise filter keeps only statements with a positive score.
namespace tessaryn::ActivityRelevance {

/// 0 for a rejected statement, else 1 to 21. The text is lower-cased and trimmed first, and one
/// leading "captured statement: " and then one "the document states that " are removed.
std::int64_t score(std::string_view text);

}  // namespace tessaryn::ActivityRelevance
