#pragma once

#include <string_view>

namespace tessaryn {

/// How a retained statement compares with the captured sentence it claims to quote.
enum class ActivityRewordingVerdict {
  noComparableSentence = 0,  ///< One of the two is no self-contained statement.
  differentNumbers = 1,
  differentWords = 2,
  sameWords = 3,  ///< The statement says what the sentence says, word for word.
};

namespace ActivityFactualChecks {

/// Compares a statement with a captured sentence, both lower-cased and trimmed, after one leading
/// attribution ("the document states that ", "visible content: " and four more) is taken off the
/// statement: the same words only when both are self-contained statements, their numbers agree
/// and their word lists are equal.
ActivityRewordingVerdict rewordingVerdict(std::string_view statement, std::string_view sentence);

}  // namespace ActivityFactualChecks
}  // namespace tessaryn
