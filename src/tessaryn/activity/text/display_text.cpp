#include "tessaryn/activity/text/display_text.hpp"

#include "tessaryn/foundation/text/graphemes.hpp"
#include "tessaryn/foundation/text/white_space.hpp"
#include "tessaryn/foundation/text/words.hpp"

namespace tessaryn::ActivityDisplayText {

std::string truncate(std::string_view text, std::int64_t limit) {
  if (limit < 1) return {};
  const auto characters = static_cast<std::size_t>(limit);
  if (!hasMoreCharactersThan(text, characters)) return std::string(text);

  std::string_view kept = characterPrefix(text, characters - 1);
  if (const auto space = lastWhitespaceCharacter(kept)) kept = kept.substr(0, *space);
  return std::string(trimmed(kept)) + "…";
}

}  // namespace tessaryn::ActivityDisplayText
