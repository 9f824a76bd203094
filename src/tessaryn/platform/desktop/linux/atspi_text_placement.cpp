#include "tessaryn/platform/desktop/linux/atspi_text_placement.hpp"

#include <algorithm>
#include <array>

#include "tessaryn/foundation/text/text_offsets.hpp"
#include "tessaryn/foundation/text/utf16.hpp"
#include "tessaryn/foundation/text/utf8.hpp"
#include "tessaryn/platform/desktop/linux/atspi_text_edges.hpp"
#include "tessaryn/platform/desktop/linux/bus_text.hpp"

namespace tessaryn::desktop::atspi {

namespace {

// Corners of a visible part are probed this far inside it, so that they hit its characters.
constexpr double cornerInset = 1;
// A text read with its place is read this far at most: most texts end before it, and a longer one
// is measured and then read within the limit of what is fetched.
constexpr int placedCodePoints = 4096;

// The code points that the read of a text up to the end of its visible part fetches.
std::int64_t fetchedSpan(const VisibleRangeProbe& probe) { return std::int64_t{probe.last} - probe.target.start; }

// Whether a text lies inside the box of its holder but for less than a character on any side: a
// browser's box of a line may pass its holder's by a point, where no character can hide.
bool liesInside(const Rect& frame, const Rect& holder) {
  constexpr double slack = PageVisibility::smallestLegible;
  const Rect widened{holder.x - slack, holder.y - slack, holder.width + 2 * slack, holder.height + 2 * slack};
  return widened.contains(frame);
}

// Whether a character placed there lies more than a line of its own above or below the height `y`
// of the corner that answered with it. That corner was answered for another point, as a document
// viewer answers once its page has scrolled, and says nothing of where the visible part begins or
// ends.
bool liesLinesAway(const std::array<std::int32_t, 4>& place, double y) {
  const std::int32_t top = place[1];
  const std::int32_t height = place[3];
  if (height <= 0) return false;
  const double distance = y < top ? top - y : y - (top + height);
  return distance > height;
}

}  // namespace

std::optional<std::string> partOf(const std::string& text, TextRange range) {
  const auto begin = byteOffsetFromUtf16(text, static_cast<std::size_t>(range.location));
  const auto end = byteOffsetFromUtf16(text, static_cast<std::size_t>(range.end()));
  if (!begin || !end) return std::nullopt;
  return text.substr(*begin, *end - *begin);
}

bool TextPlacement::cannotScroll(const Element& element) const {
  if (element.isTextRun()) return true;
  const auto role = memory_.rememberedRole(element);
  return role && (isTextLeaf(*role) || *role == static_cast<std::uint32_t>(ATSPI_ROLE_LABEL));
}

// The text a run was cut from, when the run's container was read into runs.
const std::string* TextPlacement::runTextOf(const Element& element) const {
  return element.isTextRun() ? memory_.rememberedRunText(element.container()) : nullptr;
}

// Where a text lies, from the answer to the question `placeTexts` asked. A browser's placeholder
// for a run's place is asked for again (see `placeholderSettleSeconds`).
std::optional<Rect> TextPlacement::placeAnswered(const Element& element, const TextTarget& target,
                                                 const bus::BusMessage& reply, Deadline limit) {
  if (!element.isTextRun()) return frameOf(reply.readInt32Quad());
  auto extents = reply.readFourInt32();
  if (isPlaceholderRange(extents)) extents = settling_.rangeExtents(target.container, target.start, target.end, limit);
  return frameOf(extents);
}

// The place of each text and its length, in one batch; a frame that `inspect` has just given is
// not asked again. A text area or a terminal scrolls its text inside a frame that stays in place,
// so only a text that cannot scroll (a run of text, a label, a page's static text) shows all of its
// text by lying inside the area; every other text is read at its corners. A label may still end in
// an ellipsis. A text that cannot scroll is most often seen whole and short, so its first code
// points come with its place, and its length is that of its text when the text ends before them;
// a longer one is measured apart.
void TextPlacement::placeTexts(std::span<const Element> elements, std::span<const Rect> areas,
                               std::span<const std::optional<Rect>> frames, std::vector<VisibleRangeProbe>& probes,
                               Deadline limit) {
  struct Calls {
    std::size_t frame = bus::CallBatch::noCall;
    std::size_t count = bus::CallBatch::noCall;
    std::size_t text = bus::CallBatch::noCall;
  };
  const auto knownFrame = [&](std::size_t index) {
    return index < frames.size() ? frames[index] : std::optional<Rect>{};
  };
  bus::CallBatch place(*connections_.accessibilityBus());
  std::vector<Calls> calls(elements.size());
  for (std::size_t index = 0; index < elements.size(); ++index) {
    const auto& target = probes[index].target;
    auto& call = calls[index];
    if (!knownFrame(index)) {
      call.frame = elements[index].isTextRun() ? callRangeExtents(place, target.container, target.start, target.end)
                                               : callExtents(place, target.container);
    }
    const bool gecko = memory_.isGecko(target.container.busName, limit);
    if (const auto* whole = runTextOf(elements[index])) {
      probes[index].placedText = codePointsOf(*whole, target.start, target.end);
    } else if (cannotScroll(elements[index]) && !mustMeasureBeforeBoundedRead(target, gecko)) {
      call.text = callText(place, target.container, target.start, boundedEnd(target, placedCodePoints));
    } else {
      call.count = callProperty(place, target.container, textInterface, "CharacterCount");
    }
  }
  place.wait(limit);
  std::vector<std::optional<Rect>> placed(elements.size());
  std::vector<std::optional<int>> ends(elements.size());
  std::vector<std::size_t> unmeasured;
  for (std::size_t index = 0; index < elements.size(); ++index) {
    auto& probe = probes[index];
    const auto& call = calls[index];
    const auto& target = probe.target;
    placed[index] = knownFrame(index);
    if (!placed[index]) placed[index] = placeAnswered(elements[index], target, place.reply(call.frame), limit);
    if (call.text != bus::CallBatch::noCall) {
      probe.placedText = place.reply(call.text).readString();
      if (!probe.placedText) {
        // A text that cannot be read is still placed, so that what shows of it is said unread.
        probe.refused = place.reply(call.text).refusesString();
        if (probe.refused) unmeasured.push_back(index);
        continue;
      }
      const auto read = static_cast<int>(codePointCount(*probe.placedText));
      const int asked = boundedEnd(target, placedCodePoints) - target.start;
      const bool whole = read < asked || boundedEnd(target, placedCodePoints) == target.end;
      if (whole) {
        ends[index] = target.start + read;
      } else {
        probe.placedText.reset();
        unmeasured.push_back(index);
      }
    } else if (probe.placedText) {
      // A run cut from its container's text, which the run was taken from whole.
      ends[index] = target.start + static_cast<int>(codePointCount(*probe.placedText));
    } else if (const auto count = place.reply(call.count).readVariantInt32()) {
      ends[index] = target.end >= 0 ? std::min(target.end, *count) : *count;
    }
  }
  measureLongTexts(probes, unmeasured, ends, limit);
  for (std::size_t index = 0; index < elements.size(); ++index) {
    auto& probe = probes[index];
    const auto& target = probe.target;
    const auto& frame = placed[index];
    const auto& end = ends[index];
    const auto area = visibility_.holderPart(elements[index], areas[index], limit);
    const auto visible = frame && area ? intersection(*frame, *area) : std::nullopt;
    if (!visible || !end || *end <= target.start) {
      probe.failed = true;
      continue;
    }
    probe.frame = *frame;
    probe.visible = *visible;
    probe.first = target.start;
    probe.last = *end;
    const bool isLabel = memory_.rememberedRole(elements[index]) == static_cast<std::uint32_t>(ATSPI_ROLE_LABEL);
    probe.scrolls = !cannotScroll(elements[index]);
    probe.cornersNeeded = probe.scrolls || !areas[index].contains(*frame) || !liesInside(*frame, *area);
    probe.mayEndInEllipsis = probe.cornersNeeded || isLabel;
  }
}

// The lengths of the texts that went on past the code points read with their places, in one batch.
void TextPlacement::measureLongTexts(std::vector<VisibleRangeProbe>& probes, const std::vector<std::size_t>& unmeasured,
                                     std::vector<std::optional<int>>& ends, Deadline limit) {
  if (unmeasured.empty()) return;
  bus::CallBatch counts(*connections_.accessibilityBus());
  std::vector<std::size_t> calls;
  calls.reserve(unmeasured.size());
  for (const auto index : unmeasured) {
    calls.push_back(callProperty(counts, probes[index].target.container, textInterface, "CharacterCount"));
  }
  counts.wait(limit);
  for (std::size_t at = 0; at < unmeasured.size(); ++at) {
    const auto& target = probes[unmeasured[at]].target;
    const auto count = counts.reply(calls[at]).readVariantInt32();
    if (count) ends[unmeasured[at]] = target.end >= 0 ? std::min(target.end, *count) : *count;
  }
}

// The characters at the corners of each visible part, in two batches. A toolkit may answer a
// corner with the character just outside, such as the line break before a line, so a character
// that lies outside the visible part is stepped over. A corner that falls on no character, such as
// a margin or the end of a short line, leaves that edge to a search where the text may go on past
// it: where the frame cuts the text, or anywhere in a text that scrolls inside its frame, whose
// edges are not its text's. An edge whose corner was answered with a character lines above or below
// the corner is searched for too, wherever the text lies.
void TextPlacement::readCorners(std::vector<VisibleRangeProbe>& probes, Deadline limit) {
  auto* bus = connections_.accessibilityBus();
  bus::CallBatch corners(*bus);
  for (auto& probe : probes) {
    if (probe.failed || !probe.cornersNeeded) continue;
    const Rect& visible = probe.visible;
    probe.topLeft =
        callOffsetAtPoint(corners, probe.target.container, {visible.x + cornerInset, visible.y + cornerInset});
    probe.bottomRight = callOffsetAtPoint(corners, probe.target.container,
                                          {visible.maxX() - cornerInset, visible.maxY() - cornerInset});
  }
  corners.wait(limit);

  bus::CallBatch check(*bus);
  for (auto& probe : probes) {
    if (probe.failed || !probe.cornersNeeded) continue;
    const int lastCharacter = probe.last - 1;
    const auto top = corners.reply(probe.topLeft).readInt32();
    const auto bottom = corners.reply(probe.bottomRight).readInt32();
    if (top && *top >= 0) {
      probe.top = *top;
      probe.topCharacter = callRangeExtents(check, probe.target.container, *top, *top + 1);
    } else {
      probe.top = probe.target.start;
      probe.searchTop = probe.scrolls || probe.visible.y > probe.frame.y;
    }
    if (bottom && *bottom >= 0) {
      probe.bottom = *bottom;
      probe.bottomCharacter = callRangeExtents(check, probe.target.container, *bottom, *bottom + 1);
    } else {
      probe.bottom = lastCharacter;
      probe.searchBottom = probe.scrolls || probe.visible.maxY() < probe.frame.maxY();
    }
  }
  check.wait(limit);

  for (auto& probe : probes) {
    if (probe.failed || !probe.cornersNeeded) continue;
    // A line break has no width, so its place is read without the checks of a frame.
    const auto above = check.reply(probe.topCharacter).readFourInt32();
    const auto below = check.reply(probe.bottomCharacter).readFourInt32();
    if (above && liesLinesAway(*above, probe.visible.y + cornerInset)) {
      probe.top = probe.target.start;
      probe.searchTop = true;
    } else if (above && (*above)[3] > 0 && (*above)[1] + (*above)[3] <= probe.visible.y) {
      ++probe.top;
    }
    if (below && liesLinesAway(*below, probe.visible.maxY() - cornerInset)) {
      probe.bottom = probe.last - 1;
      probe.searchBottom = true;
    } else if (below && (*below)[3] > 0 && (*below)[1] >= probe.visible.maxY()) {
      --probe.bottom;
    }
  }
  searchEdges(*bus, settling_, memory_, probes, limit);

  for (auto& probe : probes) {
    if (probe.failed || !probe.cornersNeeded) continue;
    const int end = probe.last;
    probe.first = std::clamp(probe.top, probe.target.start, end);
    probe.last = std::clamp(probe.bottom + 1, probe.target.start, end);
    if (probe.last <= probe.first) probe.failed = true;
  }
  trimEllipses(*bus, probes, limit);
}

// The areas in which the texts are looked at: a text that another element covers in part only
// beside that element. Where that part is not known, `coverUnknown` says so at the text's index.
std::vector<Rect> TextPlacement::uncoveredAreas(std::span<const Element> elements, std::span<const Rect> visibleAreas,
                                                std::span<const std::optional<Rect>> frames,
                                                std::vector<bool>& coverUnknown, Deadline limit) {
  std::vector<Rect> areas(visibleAreas.begin(), visibleAreas.begin() + static_cast<std::ptrdiff_t>(elements.size()));
  std::vector<std::optional<Rect>> visible(elements.size());
  bool anyCovered = false;
  for (std::size_t index = 0; index < elements.size(); ++index) {
    if (!visibility_.isPartlyCovered(elements[index])) continue;
    anyCovered = true;
    const auto frame = index < frames.size() ? frames[index] : std::nullopt;
    if (frame) visible[index] = intersection(*frame, areas[index]);
  }
  if (!anyCovered) return areas;
  const auto uncovered = visibility_.uncoveredParts(elements, visible, limit);
  for (std::size_t index = 0; index < elements.size(); ++index) {
    if (!visibility_.isPartlyCovered(elements[index])) continue;
    const auto& part = uncovered[index];
    if (part) {
      areas[index] = *part;
    } else {
      coverUnknown[index] = true;
    }
  }
  return areas;
}

// The texts up to their last visible code point, to count the range in UTF-16 units, in one
// batch. Those fetched hold at most `maximumFetched` code points together, in the order given, and
// none more than the desktop reads at once; a text that would pass that is left unread.
void TextPlacement::readTexts(std::vector<VisibleRangeProbe>& probes, std::int64_t maximumFetched, Deadline limit) {
  bus::CallBatch texts(*connections_.accessibilityBus());
  std::int64_t left = std::max<std::int64_t>(maximumFetched, 0);
  for (auto& probe : probes) {
    if (probe.failed) continue;
    const std::int64_t span = fetchedSpan(probe);
    if (span > left || span > longestTextRead) {
      probe.leftUnread = true;
      probe.placedText.reset();
      continue;
    }
    left -= span;
    if (!probe.placedText && !probe.refused) {
      probe.text = callText(texts, probe.target.container, probe.target.start, probe.last);
    }
  }
  texts.wait(limit);
  for (auto& probe : probes) {
    if (probe.text == bus::CallBatch::noCall) continue;
    probe.placedText = texts.reply(probe.text).readString();
    probe.refused = !probe.placedText && texts.reply(probe.text).refusesString();
  }
}

std::vector<std::optional<VisibleText>> TextPlacement::visibleTexts(std::span<const Element> elements,
                                                                    std::span<const Rect> visibleAreas,
                                                                    std::span<const std::optional<Rect>> frames,
                                                                    std::int64_t maximumFetched) {
  std::vector<std::optional<VisibleText>> visible(elements.size());
  auto* bus = connections_.accessibilityBus();
  if (bus == nullptr || visibleAreas.size() < elements.size()) return visible;
  const Deadline limit = connections_.deadline();
  std::vector<VisibleRangeProbe> probes(elements.size());
  for (std::size_t index = 0; index < elements.size(); ++index) probes[index].target = textTargetOf(elements[index]);
  std::vector<bool> coverUnknown(elements.size(), false);
  const auto areas = uncoveredAreas(elements, visibleAreas, frames, coverUnknown, limit);
  placeTexts(elements, areas, frames, probes, limit);
  readCorners(probes, limit);
  readTexts(probes, maximumFetched, limit);

  for (std::size_t index = 0; index < probes.size(); ++index) {
    auto& probe = probes[index];
    if (probe.failed) continue;
    if (probe.leftUnread || probe.refused) {
      // Without the text, the range counts code points.
      const TextRange range{probe.first - probe.target.start, probe.last - probe.first};
      visible[index] = VisibleText{
          .range = range, .text = std::nullopt, .leftUnread = probe.leftUnread, .unreadable = probe.refused};
      continue;
    }
    if (!probe.placedText) continue;
    BusText text(std::move(*probe.placedText), memory_.isGecko(probe.target.container.busName, limit));
    probe.placedText.reset();
    const auto location = text.utf16At(probe.first - probe.target.start);
    const auto stop = text.utf16At(std::min(probe.last - probe.target.start, text.busLength()));
    if (!location || !stop || *stop <= *location) continue;
    const TextRange range{*location, *stop - *location};
    const bool whole = *location == 0 && static_cast<std::size_t>(*stop) == utf16Length(text.text());
    auto part = whole ? std::optional(std::move(text).takeText()) : partOf(text.text(), range);
    if (!part) continue;
    // What an ellipsis may hide, or another element covers in part, is not handed on as shown.
    if (probe.endUnverified || coverUnknown[index]) part.reset();
    visible[index] = VisibleText{range, std::move(part)};
  }
  return visible;
}

}  // namespace tessaryn::desktop::atspi
