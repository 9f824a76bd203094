#include <chrono>
#include <thread>

#include "tessaryn/foundation/text/text_offsets.hpp"
#include "tessaryn/foundation/text/utf16.hpp"
#include "tessaryn/platform/desktop/linux/atspi_calls.hpp"
#include "tessaryn/platform/desktop/linux/atspi_desktop.hpp"

// The bus counts text in code points, the reader in UTF-16 units: every offset is converted here,
// against the text it belongs to (see `BusText`).

namespace tessaryn::desktop {

using namespace atspi;

namespace {

// Corners of a visible part are probed this far inside it, so that they hit its characters.
constexpr double cornerInset = 1;

bool isUsable(TextRange range) {
  return range.location >= 0 && range.length >= 0 && range.location <= INT32_MAX - range.length;
}

}  // namespace

// The target's text up to code point `endLimit` of the container (-1: to the target's end).
std::optional<BusText> AtspiDesktop::textOf(const TextTarget& target, int endLimit, Deadline limit) {
  auto* bus = accessibilityBus();
  if (bus == nullptr) return std::nullopt;
  int end = target.end;
  if (endLimit >= 0 && (end < 0 || endLimit < end)) end = endLimit;
  bus::CallBatch batch(*bus);
  const auto call = callText(batch, target.container, target.start, end);
  batch.wait(limit);
  auto text = batch.reply(call).readString();
  if (!text) return std::nullopt;
  return BusText(*text, isGecko(target.container.busName, limit));
}

// Where code points `start` to `end` of a container's text lie; a page element's placeholder is
// asked for again (see `placeholderSettleSeconds`).
std::optional<std::array<std::int32_t, 4>> AtspiDesktop::rangeExtents(const Element& container, int start, int end,
                                                                      Deadline limit) {
  auto* bus = accessibilityBus();
  if (bus == nullptr) return std::nullopt;
  const auto ask = [&] {
    bus::CallBatch batch(*bus);
    const auto call = callRangeExtents(batch, container, start, end);
    batch.wait(limit);
    return batch.reply(call).readFourInt32();
  };
  auto extents = ask();
  if (!isPlaceholderRange(extents) || !isPageNode(container, std::nullopt)) return extents;
  const Deadline settled = Deadline::after(std::min(placeholderSettleSeconds, limit.remainingSeconds()));
  for (double pause = firstPlaceholderPause; isPlaceholderRange(extents) && !settled.hasPassed(); pause *= 2) {
    std::this_thread::sleep_for(std::chrono::duration<double>(std::min(pause, settled.remainingSeconds())));
    extents = ask();
  }
  return extents;
}

std::optional<std::string> AtspiDesktop::stringForRange(const Element& element, TextRange range) {
  if (!isUsable(range)) return std::nullopt;
  const auto target = textTargetOf(element);
  // A code point is at least one unit, and padding stands for one, so as many code points as the
  // range's end in units suffice.
  const auto text = textOf(target, target.start + range.end(), deadline());
  if (!text) return std::nullopt;
  const std::string& kept = text->text();
  const auto begin = byteOffsetFromUtf16(kept, static_cast<std::size_t>(range.location));
  const auto end = byteOffsetFromUtf16(kept, static_cast<std::size_t>(range.end()));
  if (!begin || !end) return std::nullopt;
  return kept.substr(*begin, *end - *begin);
}

std::optional<TextRange> AtspiDesktop::rangeForPosition(const Element& element, Point point) {
  auto* bus = accessibilityBus();
  if (bus == nullptr) return std::nullopt;
  const Deadline limit = deadline();
  const auto target = textTargetOf(element);
  bus::CallBatch batch(*bus);
  const auto call = callOffsetAtPoint(batch, target.container, point);
  batch.wait(limit);
  const auto offset = batch.reply(call).readInt32();
  if (!offset || *offset < target.start || (target.end >= 0 && *offset >= target.end)) return std::nullopt;

  const auto text = textOf(target, *offset + 1, limit);
  if (!text || text->busLength() <= *offset - target.start) return std::nullopt;
  const auto start = text->utf16At(*offset - target.start);
  const auto end = static_cast<int>(utf16Length(text->text()));
  // A point on the padding after a character hits no character of the text kept.
  if (!start || *start >= end) return std::nullopt;
  return TextRange{*start, end - *start};
}

std::optional<Rect> AtspiDesktop::boundsForRange(const Element& element, TextRange range) {
  if (!isUsable(range)) return std::nullopt;
  auto* bus = accessibilityBus();
  if (bus == nullptr) return std::nullopt;
  const Deadline limit = deadline();
  const auto target = textTargetOf(element);
  const auto text = textOf(target, target.start + range.end(), limit);
  if (!text) return std::nullopt;
  const auto first = text->busOffsetAt(range.location);
  const auto last = text->busOffsetAt(range.end());
  if (!first || !last) return std::nullopt;
  return frameOf(rangeExtents(target.container, target.start + *first, target.start + *last, limit));
}

// The first visible code point and the one after the last, from the characters at the corners of
// the visible part. A toolkit may answer a corner with the character just outside, such as the
// line break before a line, so a character that lies outside the visible part is stepped over.
std::optional<std::pair<int, int>> AtspiDesktop::visibleCorners(const TextTarget& target, const Rect& frame,
                                                                const Rect& visible, Deadline limit) {
  auto* bus = accessibilityBus();
  bus::CallBatch probe(*bus);
  const auto topLeft = callOffsetAtPoint(probe, target.container, {visible.x + cornerInset, visible.y + cornerInset});
  const auto bottomRight =
      callOffsetAtPoint(probe, target.container, {visible.maxX() - cornerInset, visible.maxY() - cornerInset});
  probe.wait(limit);
  auto top = probe.reply(topLeft).readInt32();
  auto bottom = probe.reply(bottomRight).readInt32();
  // A corner that hits no character is the text's edge only where the text is not cut.
  if (!top || *top < 0) {
    if (visible.y > frame.y) return std::nullopt;
    top = target.start;
  }
  if (!bottom || *bottom < 0) {
    if (visible.maxY() < frame.maxY()) return std::nullopt;
    bottom = target.end >= 0 ? target.end - 1 : INT32_MAX - 1;
  }

  bus::CallBatch check(*bus);
  const auto topCharacter = callRangeExtents(check, target.container, *top, *top + 1);
  const auto bottomCharacter = callRangeExtents(check, target.container, *bottom, *bottom + 1);
  check.wait(limit);
  // A line break has no width, so its place is read without the checks of a frame.
  const auto above = check.reply(topCharacter).readFourInt32();
  const auto below = check.reply(bottomCharacter).readFourInt32();
  if (above && (*above)[3] > 0 && (*above)[1] + (*above)[3] <= visible.y) ++*top;
  if (below && (*below)[3] > 0 && (*below)[1] >= visible.maxY()) --*bottom;
  return std::pair{*top, *bottom + 1};
}

std::optional<TextRange> AtspiDesktop::visibleCharacterRange(const Element& element, const Rect& visibleArea) {
  auto* bus = accessibilityBus();
  if (bus == nullptr) return std::nullopt;
  const Deadline limit = deadline();
  const auto target = textTargetOf(element);

  bus::CallBatch place(*bus);
  const auto frameCall = element.isTextRun() ? bus::CallBatch::noCall : callExtents(place, target.container);
  const auto countCall = callProperty(place, target.container, textInterface, "CharacterCount");
  place.wait(limit);
  const auto frame = element.isTextRun() ? frameOf(rangeExtents(target.container, target.start, target.end, limit))
                                         : frameOf(place.reply(frameCall).readInt32Quad());
  const auto count = place.reply(countCall).readVariantInt32();
  if (!frame || !count || *count <= 0) return std::nullopt;
  const auto visible = intersection(*frame, visibleArea);
  if (!visible) return std::nullopt;
  const int end = target.end >= 0 ? std::min(target.end, *count) : *count;
  if (end <= target.start) return std::nullopt;

  int first = target.start;
  int last = end;  // The code point after the last visible one.
  // A text area or a terminal scrolls its text inside a frame that stays in place, so only a run
  // of text, which cannot scroll, shows all of its text by lying inside the area.
  if (!element.isTextRun() || !visibleArea.contains(*frame)) {
    const auto corners = visibleCorners(target, *frame, *visible, limit);
    if (!corners) return std::nullopt;
    first = std::clamp(corners->first, target.start, end);
    last = std::clamp(corners->second, target.start, end);
    if (last <= first) return std::nullopt;
  }

  const auto text = textOf(target, last, limit);
  if (!text) return std::nullopt;
  const auto location = text->utf16At(first - target.start);
  const auto stop = text->utf16At(std::min(last - target.start, text->busLength()));
  if (!location || !stop || *stop <= *location) return std::nullopt;
  return TextRange{*location, *stop - *location};
}

}  // namespace tessaryn::desktop
