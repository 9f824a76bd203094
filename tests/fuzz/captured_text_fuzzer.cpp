// Any text as what another application shows in its window: the text of a node that holds object
// children, and the captured text that is split into sentences, judged and shortened. Nothing here
// may throw. Pieces of a node's text lie inside it, in order, and every object child comes once;
// sentences are ordered and inside the text; a shortened text keeps to its limit and a text within
// it stays unchanged.
#include <cstdlib>
#include <string>

#include "fuzz_input.hpp"
#include "tessaryn/activity/text/capture_excerpt.hpp"
#include "tessaryn/activity/text/display_text.hpp"
#include "tessaryn/activity/text/relevance.hpp"
#include "tessaryn/activity/text/sentences.hpp"
#include "tessaryn/activity/text/statement_checks.hpp"
#include "tessaryn/activity/text/text_quality.hpp"
#include "tessaryn/activity/text/useful_statement.hpp"
#include "tessaryn/foundation/text/graphemes.hpp"
#include "tessaryn/foundation/text/utf8.hpp"
#include "tessaryn/platform/desktop/linux/atspi/text_runs.hpp"

namespace {

using namespace tessaryn;

// The limits a shortened text is tried at: none, tiny, around the excerpt's marker, and usual ones.
constexpr std::int64_t limits[] = {0, 1, 10, 23, 63, 64, 120, 1200};
// At or below this room an excerpt is the marker alone.
constexpr std::int64_t smallestExcerptRoom = 63;

using fuzzing::require;

std::size_t codePointCount(std::string_view text) {
  std::size_t count = 0;
  for (const char byte : text) count += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
  return count;
}

void splitNodeText(std::string_view text, int childCount) {
  const int codePoints = static_cast<int>(codePointCount(text));
  int nextChild = 0;
  int lastRunEnd = 0;
  for (const auto& child : desktop::atspi::logicalChildren(text, childCount)) {
    if (child.isTextRun()) {
      require(child.runStart >= lastRunEnd && child.runStart < child.runEnd && child.runEnd <= codePoints);
      lastRunEnd = child.runEnd;
    } else {
      require(child.childIndex == nextChild);
      ++nextChild;
    }
  }
  require(nextChild == childCount);
}

void splitSentences(std::string_view text) {
  std::size_t lastEnd = 0;
  bool first = true;
  ActivityFactualChecks::forEachSentence(text, [&](std::size_t start, std::size_t end) {
    require(start < end && end <= text.size() && (first || end > lastEnd) && start >= (first ? 0 : lastEnd));
    lastEnd = end;
    first = false;
  });
  ActivityFactualChecks::sentences(text);
}

void judge(std::string_view text) {
  ActivityRelevance::score(text);
  ActivityTextQuality::bodyLikeCharacters(text);
  ActivityTextQuality::isLabelLikeText(text);
  ActivityFactualChecks::isRetainableStatement(text);
  ActivityFactualChecks::isCompactWorkStatus(text);
  ActivityRecall::isUsefulStatement(text);
}

void shorten(std::string_view text) {
  const std::size_t characters = characterCount(text);
  for (const std::int64_t limit : limits) {
    const auto room = static_cast<std::size_t>(limit);
    const std::string truncated = ActivityDisplayText::truncate(text, limit);
    require(characterCount(truncated) <= room && (characters > room || truncated == text || limit < 1));
    if (characters > room && limit >= 1) require(truncated.ends_with("\u2026"));
    const std::string excerpt = ActivityCaptureExcerpt::excerpt(text, limit);
    require(characterCount(excerpt) <= room && (characters > room || excerpt == text || limit < 1));
    // With room for text beside the marker, a longer text is cut to exactly the limit.
    if (characters > room && limit > smallestExcerptRoom) require(characterCount(excerpt) == room);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte is the node's count of object children; the rest is the text.
  const int childCount = data[0] % 8;
  const std::string text = repairUtf8(fuzzing::bytesOf(data + 1, size - 1));
  splitNodeText(text, childCount);
  splitSentences(text);
  judge(text);
  shorten(text);
  return 0;
}
