#pragma once

#include <string>
#include <string_view>

#include "tessaryn/foundation/text/temporary_text.hpp"

namespace tessaryn {

// White space is Unicode's White_Space property, which includes the line breaks (see
// "unicode_properties.hpp"). Trimming removes code points from the ends; the result is a part of
// the argument.

/// The text without white space and line breaks at either end.
std::string_view trimmed(std::string_view text);
template <TemporaryString Text>
std::string_view trimmed(Text&&) = delete;

/// The text without white space other than line breaks (spaces, tabs and the other space separators)
/// at either end: trimming stops at a line break.
std::string_view trimmedKeepingNewlines(std::string_view text);
template <TemporaryString Text>
std::string_view trimmedKeepingNewlines(Text&&) = delete;

/// Whether the text is empty or only white space and line breaks.
bool isBlank(std::string_view text);

/// The words of the text (see `splitOnWhitespace`) joined by single spaces: every run of white space
/// becomes one space, and none is left at either end.
std::string collapsedWhitespace(std::string_view text);

}  // namespace tessaryn
