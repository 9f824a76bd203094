#include "tessaryn/platform/desktop/linux/atspi/bus_text.hpp"

#include <utility>

#include "tessaryn/foundation/text/text_offsets.hpp"
#include "tessaryn/foundation/text/utf8.hpp"

namespace tessaryn::desktop::atspi {

namespace {

constexpr char32_t padding = 0xFEFF;
constexpr char32_t lastOfTheBasicPlane = 0xFFFF;

bool isWide(char32_t codePoint) { return codePoint > lastOfTheBasicPlane; }

// The code points of a bus text, each with the UTF-16 units it stands for in the text kept: none
// for the padding after a wide character.
template <typename Visit>
void forEachUnit(std::string_view text, bool padded, Visit visit) {
  bool afterWide = false;
  for (auto at = CodePoints(text).begin(); at != std::default_sentinel; ++at) {
    const char32_t codePoint = *at;
    const bool isPadding = padded && afterWide && codePoint == padding;
    const int units = isPadding ? 0 : (isWide(codePoint) ? 2 : 1);
    if (!visit(at.offset(), codePoint, units)) return;
    afterWide = isWide(codePoint);
  }
}

}  // namespace

BusText::BusText(std::string text, bool padded) : bus_(std::move(text)), padded_(padded) {
  if (padded_) kept_.reserve(bus_.size());
  forEachUnit(bus_, padded_, [&](std::size_t offset, char32_t, int units) {
    if (padded_ && units > 0) kept_.append(bus_, offset, decodeCodePoint(bus_, offset).length);
    ++busLength_;
    return true;
  });
}

std::optional<int> BusText::utf16At(int busOffset) const {
  if (busOffset < 0 || busOffset > busLength_) return std::nullopt;
  int passed = 0;
  int units = 0;
  forEachUnit(bus_, padded_, [&](std::size_t, char32_t, int size) {
    if (passed == busOffset) return false;
    ++passed;
    units += size;
    return true;
  });
  return units;
}

std::optional<int> BusText::busOffsetAt(int utf16Offset) const {
  if (utf16Offset < 0) return std::nullopt;
  int passed = 0;
  int units = 0;
  std::optional<int> found = utf16Offset == 0 ? std::optional(0) : std::nullopt;
  forEachUnit(bus_, padded_, [&](std::size_t, char32_t, int size) {
    // Padding that follows the offset belongs to the character before it.
    if (found && size > 0) return false;
    if (units > utf16Offset) return false;
    ++passed;
    units += size;
    if (units == utf16Offset) found = passed;
    return true;
  });
  return found;
}

std::optional<std::string> codePointsOf(const std::string& text, int start, int end) {
  if (start < 0 || end < start) return std::nullopt;
  const auto begin = byteOffsetFromCodePoints(text, static_cast<std::size_t>(start));
  const auto stop = byteOffsetFromCodePoints(text, static_cast<std::size_t>(end));
  if (!begin || !stop) return std::nullopt;
  return text.substr(*begin, *stop - *begin);
}

}  // namespace tessaryn::desktop::atspi
