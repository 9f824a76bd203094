#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessaryn::ActivityFactualChecks {

/// Sentences of captured text run to at most this many characters; a longer run of text without a
/// sentence end is no statement to quote.
inline constexpr std::size_t maximumCapturedSentenceCharacters = 500;

/// The captured sentence that holds a quote: the trimmed sentence of `evidenceText` (as
/// `forEachSentence` cuts it) whose range encloses an occurrence of `quote`, when it has at most
/// 500 characters and `sourceText` holds it too. Nothing when the evidence text does not hold the
/// quote, no sentence encloses it, or the sentence fails those tests.
///
/// A partial capture (cut short by a limit, or recognised by OCR) may start or end anywhere, so its
/// sentences that start in lower case, or end in "?" where a cut or a misread mark is likelier than
/// a question, are refused; a complete capture's are kept.
std::optional<std::string> capturedSentence(std::string_view quote, std::string_view evidenceText,
                                            std::string_view sourceText, bool limitedOrOCR);

}  // namespace tessaryn::ActivityFactualChecks
