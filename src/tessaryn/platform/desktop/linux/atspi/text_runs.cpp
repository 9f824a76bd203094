#include "tessaryn/platform/desktop/linux/atspi/text_runs.hpp"

#include <string>
#include <string_view>

#include "tessaryn/foundation/text/utf8.hpp"
#include "tessaryn/foundation/text/white_space.hpp"

namespace tessaryn::desktop::atspi {

namespace {

constexpr char32_t objectReplacement = 0xFFFC;

int embeddedObjectCount(std::string_view text) {
  int count = 0;
  for (const char32_t codePoint : CodePoints(text)) {
    if (codePoint == objectReplacement) ++count;
  }
  return count;
}

std::vector<LogicalChild> plainChildren(int childCount) {
  std::vector<LogicalChild> children;
  children.reserve(static_cast<std::size_t>(childCount));
  for (int index = 0; index < childCount; ++index) children.push_back({index});
  return children;
}

// Collects the pieces of text and the objects in the order the text gives them.
class Interleaving {
 public:
  Interleaving(std::string_view text, int childCount) : text_(text), childCount_(childCount) {}

  std::vector<LogicalChild> run() {
    int codePoint = 0;
    for (auto at = CodePoints(text_).begin(); at != std::default_sentinel; ++at, ++codePoint) {
      if (*at != objectReplacement) continue;
      closeRun(codePoint, at.offset());
      addObject();
      runStart_ = codePoint + 1;
      runByte_ = at.offset() + decodeCodePoint(text_, at.offset()).length;
    }
    closeRun(codePoint, text_.size());
    // Children beyond the objects in the text still count; they come last.
    while (nextChild_ < childCount_) addObject();
    return std::move(children_);
  }

 private:
  void closeRun(int codePoint, std::size_t byte) {
    if (codePoint > runStart_ && !isBlank(text_.substr(runByte_, byte - runByte_))) {
      children_.push_back({-1, runStart_, codePoint});
    }
  }
  void addObject() {
    if (nextChild_ < childCount_) children_.push_back({nextChild_++});
  }

  std::string_view text_;
  int childCount_;
  std::vector<LogicalChild> children_;
  int nextChild_ = 0;
  int runStart_ = 0;
  std::size_t runByte_ = 0;
};

}  // namespace

std::vector<LogicalChild> logicalChildren(std::string_view text, int childCount) {
  if (childCount > embeddedObjectCount(text)) return plainChildren(childCount);
  return Interleaving(text, childCount).run();
}

std::vector<LogicalChild> textBeforeChildren(std::string_view text, int childCount) {
  if (holdsObjectMark(text)) return logicalChildren(text, childCount);
  std::vector<LogicalChild> children;
  if (!isBlank(text)) children.push_back({-1, 0, static_cast<int>(codePointCount(text))});
  for (const auto& child : plainChildren(childCount)) children.push_back(child);
  return children;
}

int placedRunEnd(const std::string* containerText, int runStart, int runEnd) {
  if (containerText == nullptr || runEnd - runStart < 2) return runEnd;
  int codePoint = 0;
  for (const char32_t character : CodePoints(*containerText)) {
    if (codePoint++ == runEnd) return character == objectReplacement ? runEnd - 1 : runEnd;
  }
  return runEnd;
}

bool holdsObjectMark(std::string_view text) { return embeddedObjectCount(text) > 0; }

std::optional<int> carrierOfOwnText(std::string_view text, int childCount) {
  int objectsBefore = 0;
  std::optional<int> carrier;
  std::string ownText;
  for (auto at = CodePoints(text).begin(); at != std::default_sentinel; ++at) {
    if (*at == objectReplacement) {
      ++objectsBefore;
      continue;
    }
    if (!carrier) carrier = objectsBefore;
    ownText.append(text.substr(at.offset(), decodeCodePoint(text, at.offset()).length));
  }
  if (!carrier || isBlank(ownText)) return std::nullopt;
  if (childCount <= objectsBefore) return -1;
  return carrier;
}

}  // namespace tessaryn::desktop::atspi
