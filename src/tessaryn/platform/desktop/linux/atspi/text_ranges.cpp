#include "tessaryn/platform/desktop/linux/atspi/text_ranges.hpp"

#include <cstdint>
#include <utility>

#include "tessaryn/foundation/text/utf16.hpp"
#include "tessaryn/platform/desktop/linux/atspi/text_pieces.hpp"
#include "tessaryn/platform/desktop/linux/atspi/text_placement.hpp"

namespace tessaryn::desktop::atspi {

namespace {

bool isUsable(TextRange range) {
  return range.location >= 0 && range.length >= 0 && range.location <= INT32_MAX - range.length;
}

}  // namespace

// The target's text up to code point `endLimit` of the container (-1: to the target's end); nothing
// when that is more than the desktop reads at once.
std::optional<BusText> TextRanges::textOf(const TextTarget& target, int endLimit, Deadline limit) {
  auto* bus = connections_.accessibilityBus();
  if (bus == nullptr) return std::nullopt;
  int end = target.end;
  if (endLimit >= 0 && (end < 0 || endLimit < end)) end = endLimit;
  if (end < 0 || std::int64_t{end} - target.start > longestTextRead) return std::nullopt;
  bus::CallBatch batch(*bus);
  const TextPieces pieces(batch, target.container, target.start, end);
  batch.wait(limit);
  auto text = pieces.text(batch);
  if (!text) return std::nullopt;
  return BusText(std::move(*text), memory_.isGecko(target.container.busName, limit));
}

std::optional<std::string> TextRanges::stringFor(const Element& element, TextRange range) {
  if (!isUsable(range)) return std::nullopt;
  const auto target = textTargetOf(element);
  // A code point is at least one unit, and padding stands for one, so as many code points as the
  // range's end in units suffice.
  const auto text = textOf(target, target.start + range.end(), connections_.deadline());
  if (!text) return std::nullopt;
  return partOf(text->text(), range);
}

std::optional<TextRange> TextRanges::rangeAt(const Element& element, Point point) {
  auto* bus = connections_.accessibilityBus();
  if (bus == nullptr) return std::nullopt;
  const Deadline limit = connections_.deadline();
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

std::optional<Rect> TextRanges::boundsOf(const Element& element, TextRange range) {
  if (!isUsable(range)) return std::nullopt;
  auto* bus = connections_.accessibilityBus();
  if (bus == nullptr) return std::nullopt;
  const Deadline limit = connections_.deadline();
  const auto target = textTargetOf(element);
  const auto text = textOf(target, target.start + range.end(), limit);
  if (!text) return std::nullopt;
  const auto first = text->busOffsetAt(range.location);
  const auto last = text->busOffsetAt(range.end());
  if (!first || !last) return std::nullopt;
  return frameOf(settling_.rangeExtents(target.container, target.start + *first, target.start + *last, limit));
}

}  // namespace tessaryn::desktop::atspi
