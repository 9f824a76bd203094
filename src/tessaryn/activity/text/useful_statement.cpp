#include "tessaryn/activity/text/useful_statement.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "tessaryn/activity/text/relevance.hpp"
#include "tessaryn/foundation/text/case_mapping.hpp"
#include "tessaryn/foundation/text/graphemes.hpp"
#include "tessaryn/foundation/text/unicode_properties.hpp"
#include "tessaryn/foundation/text/utf8.hpp"
#include "tessaryn/foundation/text/white_space.hpp"

namespace tessaryn::ActivityRecall {
namespace {

constexpr std::size_t fewestCharacters = 12;

// Controls of a chat window that an accessibility read returns as if they were text, lower-cased.
constexpr auto chatControls = std::to_array<std::string_view>({
    "stop generating",
    "regenerate response",
    "scroll to bottom",
    "send a message",
    "type a message",
    "ask anything",
});

// Notices and help texts that chat interfaces print under the conversation, lower-cased.
constexpr auto noticePhrases = std::to_array<std::string_view>({
    "can make mistakes",
    "check important info",
    "keyboard shortcuts",
    "shift+enter for",
    "drop files here to",
    "you agree to our terms",
});

bool isPunctuationOrSpace(char32_t c) { return isPunctuation(c) || isWhitespace(c); }

std::string_view withoutPunctuation(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && isPunctuationOrSpace(decodeCodePoint(text, begin).value)) {
    begin += decodeCodePoint(text, begin).length;
  }
  while (end > begin && isPunctuationOrSpace(decodeCodePointBefore(text, end).value)) {
    end -= decodeCodePointBefore(text, end).length;
  }
  return text.substr(begin, end - begin);
}

bool isChatControl(std::string_view text) {
  const std::string_view bare = withoutPunctuation(text);
  return std::find(chatControls.begin(), chatControls.end(), bare) != chatControls.end();
}

bool containsNotice(std::string_view text) {
  return std::any_of(noticePhrases.begin(), noticePhrases.end(),
                     [&](std::string_view phrase) { return text.find(phrase) != std::string_view::npos; });
}

}  // namespace

bool isUsefulStatement(std::string_view text) {
  const std::string lowered = lowercased(text);
  const std::string_view statement = trimmed(std::string_view(lowered));
  if (!hasMoreCharactersThan(statement, fewestCharacters - 1)) return false;
  if (isChatControl(statement) || containsNotice(statement)) return false;
  return ActivityRelevance::score(statement) > 0;
}

}  // namespace tessaryn::ActivityRecall
