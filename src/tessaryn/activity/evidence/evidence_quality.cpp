#include "tessaryn/activity/evidence/evidence_quality.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "tessaryn/activity/evidence/semantic_selection.hpp"
#include "tessaryn/activity/policy/browser_content_policy.hpp"
#include "tessaryn/foundation/text/case_mapping.hpp"
#include "tessaryn/foundation/text/regex.hpp"
#include "tessaryn/foundation/text/unicode_properties.hpp"
#include "tessaryn/foundation/text/utf8.hpp"
#include "tessaryn/foundation/text/white_space.hpp"

namespace tessaryn::ActivityEvidenceQuality {
namespace {

// The assistant app whose window shows settings help beside the conversation.
constexpr std::string_view settingsHelpApp = "com.openai.chat";

// Its settings-help sentences, lower-cased and without their closing mark. They read like
// statements, so the statement rules alone would keep them.
constexpr auto settingsHelpSentences = std::to_array<std::string_view>({
    "you can turn off memory at any time in settings",
    "memory is used to make future conversations more helpful",
    "to manage what the assistant remembers, go to settings and then personalization",
    "temporary chats will not appear in your history and will not be used to update memory",
    "custom instructions let you share anything you would like the assistant to consider in its response",
    "your custom instructions will apply to new conversations",
    "you can change the app language in settings under general",
    "the keyboard shortcut to open a new chat can be changed in settings",
    "voice mode is available in settings under speech",
    "data controls let you choose whether your chats improve the model for everyone",
    "archived chats can be restored from settings under data controls",
    "you can export your data from settings under data controls",
});

bool isSettingsHelp(std::string_view line, std::string_view bundleID) {
  if (lowercased(bundleID) != settingsHelpApp) return false;
  std::string sentence = lowercased(trimmed(line));
  while (!sentence.empty() && (sentence.back() == '.' || sentence.back() == '!')) sentence.pop_back();
  return std::find(settingsHelpSentences.begin(), settingsHelpSentences.end(), sentence) != settingsHelpSentences.end();
}

// A test of an assistant's memory: it names a code word and asks for it to be kept or given back.
bool isMemoryTestPrompt(std::string_view line) {
  static const Regex codeWord(R"(\bcode[ -]?word\b)");
  static const Regex request(
      R"(\b(?:remember|memori[sz]e|repeat|recall|say (?:it )?back|reply with|respond with|continuation test)\b)");
  const std::string lowered = lowercased(line);
  return codeWord.matches(lowered) && request.matches(lowered);
}

std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      return lines;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

template <class Keep>
std::string keptLines(std::string_view text, bool keepEmptyLines, Keep keep) {
  std::string kept;
  bool first = true;
  for (const std::string_view line : linesOf(text)) {
    if (line.empty() ? !keepEmptyLines : !keep(line)) continue;
    if (!first) kept += '\n';
    kept += line;
    first = false;
  }
  return kept;
}

std::string joinedNonEmpty(const std::vector<std::string>& texts) {
  std::string joined;
  for (const auto& text : texts) {
    if (text.empty()) continue;
    if (!joined.empty()) joined += '\n';
    joined += text;
  }
  return joined;
}

}  // namespace

bool isSyntheticLine(std::string_view line, std::string_view bundleID) {
  return isMemoryTestPrompt(line) || isSettingsHelp(line, bundleID);
}

std::string removingSyntheticLines(std::string_view text, std::string_view bundleID) {
  return keptLines(text, true, [&](std::string_view line) { return !isSyntheticLine(line, bundleID); });
}

bool isLegibleOCRLine(std::string_view line) {
  std::size_t letters = 0;
  std::size_t digits = 0;
  std::size_t signs = 0;
  for (const char32_t c : CodePoints(line)) {
    if (isLetter(c) || isMark(c)) {
      letters += 1;
    } else if (isNumber(c)) {
      digits += 1;
    } else if (!isWhitespace(c)) {
      signs += 1;
    }
  }
  return letters > 0 && letters + digits >= 2 && signs <= letters + digits;
}

std::string cleanedOCRText(std::string_view text, std::string_view bundleID) {
  return keptLines(text, false, [&](std::string_view line) {
    const std::string_view content = trimmed(line);
    return !content.empty() && isLegibleOCRLine(content) && !isSyntheticLine(content, bundleID) &&
           !ActivitySemanticSelection::isBoilerplate(content);
  });
}

std::string cleanedBlockText(const ActivityTextBlock& block, std::string_view bundleID) {
  if (block.region == ActivityContentRegion::navigation || block.fragment) return {};
  const std::string visible = ActivityBrowserContentPolicy::removingInterfaceLines(block.text, bundleID);
  if (block.source == ActivityCaptureMethod::localOCR) return cleanedOCRText(visible, bundleID);
  return removingSyntheticLines(visible, bundleID);
}

std::string cleanedText(const ActivityObservation& observation) {
  if (observation.textEvidence && !observation.textEvidence->blocks.empty()) {
    std::vector<std::string> texts;
    for (const auto& block : observation.textEvidence->blocks) {
      texts.push_back(cleanedBlockText(block, observation.bundleID));
    }
    return joinedNonEmpty(texts);
  }
  const std::string visible =
      ActivityBrowserContentPolicy::removingInterfaceLines(observation.text, observation.bundleID);
  if (observation.captureMethod == ActivityCaptureMethod::localOCR) {
    return cleanedOCRText(visible, observation.bundleID);
  }
  return removingSyntheticLines(visible, observation.bundleID);
}

}  // namespace tessaryn::ActivityEvidenceQuality
