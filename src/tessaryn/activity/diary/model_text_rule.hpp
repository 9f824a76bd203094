#pragma once

#include <cstddef>
#include <string_view>

namespace tessaryn {

/// The one rule that a text written by a model must pass before it is kept: it is not blank, has at
/// most `limit` characters as written (untrimmed), holds none of "http:", "https:" and "file:"
/// (exactly so written), and holds no control character below U+0020 other than tab and line feed,
/// so a carriage return fails. Texts that fail are dropped and counted, never repaired.
bool passesModelTextRule(std::string_view text, std::size_t limit);

/// Whether a byte is a control character that the rule refuses: below U+0020, but for tab and line
/// feed. Such characters are single bytes in UTF-8.
constexpr bool isForbiddenControl(char byte) {
  return static_cast<unsigned char>(byte) < 0x20 && byte != '\t' && byte != '\n';
}

/// Whether the text holds a control character that the rule refuses.
bool hasForbiddenControlCharacter(std::string_view text);

}  // namespace tessaryn
