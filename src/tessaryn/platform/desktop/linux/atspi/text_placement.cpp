#include "tessaryn/platform/desktop/linux/atspi/text_placement.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <ranges>

#include "tessaryn/foundation/text/text_offsets.hpp"
#include "tessaryn/foundation/text/utf16.hpp"
#include "tessaryn/foundation/text/utf8.hpp"
#include "tessaryn/platform/desktop/linux/atspi/bus_text.hpp"
#include "tessaryn/platform/desktop/linux/atspi/text_edges.hpp"
#include "tessaryn/platform/desktop/linux/atspi/text_runs.hpp"

namespace tessaryn::desktop::atspi {

namespace {

// Roles of the boxes that may cut their text with an ellipsis: boxes of blocks, never a link or
// another piece of a line, whose box is its text's own.
constexpr AtspiRole blockOfTextRoles[] = {
    ATSPI_ROLE_SECTION,    ATSPI_ROLE_PARAGRAPH,   ATSPI_ROLE_HEADING, ATSPI_ROLE_LIST_ITEM,
    ATSPI_ROLE_TABLE_CELL, ATSPI_ROLE_BLOCK_QUOTE, ATSPI_ROLE_CAPTION, ATSPI_ROLE_ARTICLE,
};

bool isBlockOfText(std::optional<std::uint32_t> role) { return isRoleAmong(role, blockOfTextRoles); }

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
  return !frame.isEmpty() && overhangOf(frame, holder).most() <= PageVisibility::smallestLegible;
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

// The frame that `inspect` has just given the text at `index`, when it has.
std::optional<Rect> knownFrameAt(std::span<const std::optional<Rect>> frames, std::size_t index) {
  return index < frames.size() ? frames[index] : std::optional<Rect>{};
}

// The end of a target from its application's count of its characters.
std::optional<int> endOfCount(const TextTarget& target, std::optional<std::int32_t> count) {
  if (!count) return std::nullopt;
  return target.end >= 0 ? std::min(target.end, *count) : *count;
}

// Whether the corners of a text's visible part are still to be read.
bool readsCorners(const VisibleRangeProbe& probe) { return !probe.failed && probe.cornersNeeded; }

// The questions of the characters at the four corners of the visible part.
void askCorners(bus::CallBatch& corners, VisibleRangeProbe& probe) {
  const Rect& visible = probe.visible;
  const auto& container = probe.target.container;
  const double left = visible.x + cornerInset;
  const double right = visible.maxX() - cornerInset;
  const double top = visible.y + cornerInset;
  const double bottom = visible.maxY() - cornerInset;
  probe.topLeft = callOffsetAtPoint(corners, container, {left, top});
  probe.topRight = callOffsetAtPoint(corners, container, {right, top});
  probe.bottomLeft = callOffsetAtPoint(corners, container, {left, bottom});
  probe.bottomRight = callOffsetAtPoint(corners, container, {right, bottom});
}

// The character that a corner fell on; nothing where it fell on none, such as a margin or the end
// of a short line.
std::optional<int> cornerOffset(const bus::Message& reply) {
  const auto offset = reply.readInt32();
  if (!offset || *offset < 0) return std::nullopt;
  return offset;
}

// The characters that the corners of a visible part fell on.
struct CornerCharacters {
  std::optional<int> topLeft;
  std::optional<int> topRight;
  std::optional<int> bottomLeft;
  std::optional<int> bottomRight;
};

// Whether a line in view runs from right to left, as Hebrew and Arabic do: it starts at its right
// end, so the character at its right end comes before the one at its left.
bool runsRightToLeft(std::optional<int> left, std::optional<int> right) { return left && right && *right < *left; }

// Whether both ends of a line in view fell on one character, which tells nothing of where the line
// runs: Gecko answers the empty left end of a short right-to-left line with the text's first
// character, as it does its right end.
bool fellOnOne(std::optional<int> left, std::optional<int> right) { return left && right && *left == *right; }

// The first visible character: the start of the top line in view. Where only the bottom line shows
// that the text runs from right to left, the top line's left end may have fallen on the empty end of
// a short line, and the start is not known.
std::optional<int> firstInView(const CornerCharacters& corners) {
  if (fellOnOne(corners.topLeft, corners.topRight)) return std::nullopt;
  if (runsRightToLeft(corners.topLeft, corners.topRight)) return corners.topRight;
  if (runsRightToLeft(corners.bottomLeft, corners.bottomRight)) return std::nullopt;
  return corners.topLeft;
}

// The last visible character: the end of the bottom line in view. Where only the top line shows that
// the text may run from right to left (its ends run so, or only its right end fell on a character),
// the bottom line's left end may have fallen on the empty end of a short line, and the end is not
// known.
std::optional<int> lastInView(const CornerCharacters& corners) {
  if (fellOnOne(corners.bottomLeft, corners.bottomRight)) return std::nullopt;
  if (runsRightToLeft(corners.bottomLeft, corners.bottomRight)) return corners.bottomLeft;
  const bool topMayRunRightToLeft =
      runsRightToLeft(corners.topLeft, corners.topRight) || (!corners.topLeft && corners.topRight);
  if (topMayRunRightToLeft) return std::nullopt;
  return corners.bottomRight;
}

// The first and the last visible character as the corners answered them, the question of each one's
// place queued in `check`. A corner that fell on no character leaves its edge at the end of the text,
// to a search where the text may go on past it.
void takeCorners(const bus::CallBatch& corners, bus::CallBatch& check, VisibleRangeProbe& probe) {
  const CornerCharacters answered{.topLeft = cornerOffset(corners.reply(probe.topLeft)),
                                  .topRight = cornerOffset(corners.reply(probe.topRight)),
                                  .bottomLeft = cornerOffset(corners.reply(probe.bottomLeft)),
                                  .bottomRight = cornerOffset(corners.reply(probe.bottomRight))};
  const auto top = firstInView(answered);
  const auto bottom = lastInView(answered);
  const auto& container = probe.target.container;
  if (top) probe.topCharacter = callRangeExtents(check, container, *top, *top + 1);
  if (bottom) probe.bottomCharacter = callRangeExtents(check, container, *bottom, *bottom + 1);
  probe.top = top.value_or(probe.target.start);
  probe.bottom = bottom.value_or(probe.last - 1);
  if (!top) probe.searchTop = probe.scrolls || probe.visible.y > probe.frame.y;
  if (!bottom) probe.searchBottom = probe.scrolls || probe.visible.maxY() < probe.frame.maxY();
}

// A top character that lies above the visible part is stepped over; one lines away leaves the top
// to the search. A line break has no width, so its place is read without the checks of a frame.
void checkTopCharacter(const bus::Message& reply, VisibleRangeProbe& probe) {
  const auto above = reply.readFourInt32();
  if (!above) return;
  if (liesLinesAway(*above, probe.visible.y + cornerInset)) {
    probe.top = probe.target.start;
    probe.searchTop = true;
  } else if ((*above)[3] > 0 && (*above)[1] + (*above)[3] <= probe.visible.y) {
    ++probe.top;
  }
}

// A bottom character that lies below the visible part is stepped over, as `checkTopCharacter` does.
void checkBottomCharacter(const bus::Message& reply, VisibleRangeProbe& probe) {
  const auto below = reply.readFourInt32();
  if (!below) return;
  if (liesLinesAway(*below, probe.visible.maxY() - cornerInset)) {
    probe.bottom = probe.last - 1;
    probe.searchBottom = true;
  } else if ((*below)[3] > 0 && (*below)[1] >= probe.visible.maxY()) {
    --probe.bottom;
  }
}

// A text that a question went unanswered about: unreadable, with the visible range in code points
// where its place was found, else with an empty range, its size not known.
VisibleText unansweredText(const VisibleRangeProbe& probe) {
  const bool placed = !probe.failed && probe.last > probe.first;
  const TextRange range = placed ? TextRange{probe.first - probe.target.start, probe.last - probe.first} : TextRange{};
  return VisibleText{.range = range, .text = std::nullopt, .leftUnread = false, .unreadable = true};
}

void markUnanswered(VisibleRangeProbe& probe) { probe.unanswered = true; }

bool asksText(const VisibleRangeProbe& probe) { return probe.text.isAsked(); }

// Copies a text out of the answers to its pieces.
auto copyText(const bus::CallBatch& texts, VisibleRangeProbe& probe) {
  if (!probe.text.isAnswered(texts)) probe.unanswered = true;
  probe.placedText = probe.text.text(texts);
  probe.refused = !probe.placedText && probe.text.isRefused(texts);
  // The range lies within the count of the text's characters, so an empty answer hides them.
  probe.answeredEmpty = probe.placedText && probe.placedText->empty() && probe.last > probe.first;
  return bus::CallBatch::Copied{.bytes = probe.placedText ? probe.placedText->size() : 0, .calls = probe.text.calls()};
}

// A text whose ranges are held against their places does not fail where the search for an edge
// missed, as Chromium's may while it answers from where the text would lie unclipped: its range is
// then all of the text, and its places find what shows (`fitToPlaces`).
void leaveToPlaces(VisibleRangeProbe& probe) {
  if (!probe.failed || !probe.endsChecked || probe.unanswered) return;
  probe.failed = false;
  probe.top = probe.target.start;
  probe.bottom = probe.end - 1;
}

// The visible range between the edges that the corners and the searches found, within the text.
void narrowToEdges(VisibleRangeProbe& probe) {
  const int end = probe.last;
  probe.first = std::clamp(probe.top, probe.target.start, end);
  probe.last = std::clamp(probe.bottom + 1, probe.target.start, end);
  if (probe.last <= probe.first) probe.failed = true;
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

// The end of the range whose box says where a run lies (see `placedRunEnd`).
int TextPlacement::placedEnd(const TextTarget& run) const {
  return placedRunEnd(memory_.rememberedRunText(run.container), run.start, run.end);
}

// Where a text lies, from the answer to the question `placeTexts` asked. A browser's placeholder
// for a run's place is asked for again (see `placeholderSettleSeconds`).
std::optional<Rect> TextPlacement::placeAnswered(const Element& element, const TextTarget& target,
                                                 const bus::Message& reply, Deadline limit) {
  if (!element.isTextRun()) return frameOf(reply.readInt32Quad());
  auto extents = reply.readFourInt32();
  if (isPlaceholderRange(extents)) {
    extents = settling_.rangeExtents(target.container, target.start, placedEnd(target), limit);
  }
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
  bus::CallBatch place(*connections_.accessibilityBus());
  std::vector<PlaceCalls> calls(elements.size());
  for (std::size_t index = 0; index < elements.size(); ++index) {
    calls[index] = askPlace(place, elements[index], knownFrameAt(frames, index).has_value(), probes[index], limit);
  }
  place.wait(limit);

  std::vector<std::optional<Rect>> placed(elements.size());
  std::vector<std::optional<int>> ends(elements.size());
  std::vector<std::size_t> unmeasured;
  const auto copyPlace = [&](std::size_t index) {
    auto& probe = probes[index];
    const std::array asked{calls[index].frame, calls[index].count, calls[index].text};
    for (const auto call : asked) noteAnswer(probe, place, call);
    placed[index] = knownFrameAt(frames, index);
    if (!placed[index]) {
      placed[index] = placeAnswered(elements[index], probe.target, place.reply(calls[index].frame), limit);
    }
    const auto answered = endAnswered(place, calls[index], probe);
    ends[index] = answered.end;
    if (answered.measureApart) unmeasured.push_back(index);
    return bus::CallBatch::Copied{.bytes = probe.placedText ? probe.placedText->size() : 0, .calls = asked};
  };
  // What came with the places is copied out one text at a time, as the texts are (`readTexts`).
  place.copyInTurn(std::views::iota(std::size_t{0}, elements.size()), copyPlace,
                   [&](std::size_t index) { probes[index].unanswered = true; });
  measureLongTexts(probes, unmeasured, ends, limit);

  for (std::size_t index = 0; index < elements.size(); ++index) {
    takePlace(probes[index], elements[index], areas[index], placed[index], ends[index], limit);
  }
}

// The questions of one text's place and length: its frame unless `frameKnown`, and its first code
// points or its count of characters; a run cut from its container's text takes its text from it.
TextPlacement::PlaceCalls TextPlacement::askPlace(bus::CallBatch& batch, const Element& element, bool frameKnown,
                                                  VisibleRangeProbe& probe, Deadline limit) {
  const auto& target = probe.target;
  PlaceCalls calls;
  if (!frameKnown) {
    calls.frame = element.isTextRun() ? callRangeExtents(batch, target.container, target.start, placedEnd(target))
                                      : callExtents(batch, target.container);
  }
  const bool gecko = memory_.isGecko(target.container.busName, limit);
  if (const auto* whole = runTextOf(element)) {
    probe.placedText = codePointsOf(*whole, target.start, target.end);
  } else if (cannotScroll(element) && !mustMeasureBeforeBoundedRead(target, gecko)) {
    calls.text = callText(batch, target.container, target.start, boundedEnd(target, placedCodePoints));
  } else {
    calls.count = callProperty(batch, target.container, textInterface, "CharacterCount");
  }
  return calls;
}

// The end of a text whose first code points were read with its place, when the read holds all of
// it; one that goes on past the read is measured apart. So is one that answered nothing to a read
// past its end: LibreOffice answers any range that ends past a text's length with the empty text,
// and only its count tells a label that holds text from an empty one. A text that cannot be read
// is still placed, so that what shows of it is said unread.
TextPlacement::TextEnd TextPlacement::endOfPlacedRead(const bus::Message& reply, VisibleRangeProbe& probe) {
  probe.placedText = reply.readString();
  if (!probe.placedText) {
    probe.refused = reply.refusesString();
    return {.end = std::nullopt, .measureApart = probe.refused};
  }
  const auto& target = probe.target;
  const auto read = static_cast<int>(codePointCount(*probe.placedText));
  const int readEnd = boundedEnd(target, placedCodePoints);
  const bool endKnown = readEnd == target.end;
  const bool whole = (read > 0 && read < readEnd - target.start) || endKnown;
  if (whole) return {.end = target.start + read};
  probe.placedText.reset();
  return {.end = std::nullopt, .measureApart = true};
}

// The end of one text from the answers that `askPlace` asked for.
TextPlacement::TextEnd TextPlacement::endAnswered(const bus::CallBatch& batch, const PlaceCalls& calls,
                                                  VisibleRangeProbe& probe) {
  const auto& target = probe.target;
  if (calls.text != bus::CallBatch::noCall) return endOfPlacedRead(batch.reply(calls.text), probe);
  if (probe.placedText) {
    // A run cut from its container's text, which the run was taken from whole.
    return {.end = target.start + static_cast<int>(codePointCount(*probe.placedText))};
  }
  return {.end = endOfCount(target, batch.reply(calls.count).readVariantInt32())};
}

// Where one text shows, from its place and its end, inside the part of its area that its holder
// covers; a text shown nowhere, or of no length, fails. Whether its corners are read follows.
void TextPlacement::takePlace(VisibleRangeProbe& probe, const Element& element, const Rect& area,
                              const std::optional<Rect>& frame, std::optional<int> end, Deadline limit) {
  const auto& target = probe.target;
  const auto holder = visibility_.holderPart(element, area, limit);
  const auto visible = frame && holder ? intersection(*frame, *holder) : std::nullopt;
  if (!visible || !end || *end <= target.start) {
    probe.failed = true;
    return;
  }
  probe.frame = *frame;
  probe.visible = *visible;
  probe.first = target.start;
  probe.last = *end;
  probe.end = *end;
  const bool isLabel = memory_.hasRole(element, ATSPI_ROLE_LABEL);
  probe.scrolls = !cannotScroll(element);
  probe.cornersNeeded = probe.scrolls || !area.contains(*frame) || !liesInside(*frame, *holder);
  probe.mayEndInEllipsis = probe.cornersNeeded || isLabel;
  // A page's text cut by its holder's box or the window is held against its characters' places;
  // other toolkits' corners are theirs to answer. Gecko's places are its layout's, and a text it
  // cuts is placed past the cut (a column that its box's overflow hides, the characters under an
  // ellipsis), where its corner may have fallen on no character. Only Chromium gives a text under
  // an ellipsis the box of what shows.
  if (!isOnWebPage(element)) return;
  probe.onGeckoPage = memory_.isGecko(element.busName, limit);
  probe.mayRunOnUnseen = !probe.onGeckoPage && !probe.cornersNeeded && mayRunOnUnseen(element, *frame, *holder);
  probe.endsChecked = (probe.cornersNeeded && !probe.scrolls) || probe.mayRunOnUnseen;
  probe.holderBox = visibility_.holderPart(element, *frame, limit);
  probe.mayLieInColumns = !probe.onGeckoPage && !probe.endsChecked && mayLieInColumns(element, *frame, *holder);
}

// Whether a text lies in a browser's page, as opposed to a document viewer's.
bool TextPlacement::isOnWebPage(const Element& element) const {
  const auto document = memory_.documentOf(element.container());
  return document && memory_.hasRole(*document, ATSPI_ROLE_DOCUMENT_WEB);
}

// Whether a static text that lies inside its holder's box may still run on past it unseen: Chromium
// gives a static text cut by an ellipsis the box of what shows, up to the holder's right edge, and
// places the characters that the ellipsis stands for beyond it. A text that ends short of that edge
// has no ellipsis.
bool TextPlacement::mayRunOnUnseen(const Element& element, const Rect& frame, const Rect& holder) const {
  if (element.isTextRun() || !memory_.hasRole(element, ATSPI_ROLE_STATIC)) {
    return false;
  }
  const auto block = memory_.listedBy(element);
  if (!block || !isBlockOfText(memory_.rememberedRole(*block))) return false;
  return frame.maxX() >= holder.maxX() - PageVisibility::smallestLegible;
}

// Whether a static text inside its holder's box may be one that Chromium lays out in columns: it
// gives such a text the box of its first column, of several lines, much narrower than the box of
// columns around it. A text of one line, or as wide as its block, is not.
bool TextPlacement::mayLieInColumns(const Element& element, const Rect& frame, const Rect& holder) const {
  // Two lines of the smallest text read at ease, and a column at most half as wide as its box.
  constexpr double twoLines = 30;
  constexpr double widestColumn = 0.5;
  if (element.isTextRun() || !memory_.hasRole(element, ATSPI_ROLE_STATIC)) {
    return false;
  }
  return frame.height >= twoLines && frame.width <= holder.width * widestColumn;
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
    noteAnswer(probes[unmeasured[at]], counts, calls[at]);
    const auto end = endOfCount(probes[unmeasured[at]].target, counts.reply(calls[at]).readVariantInt32());
    if (end) ends[unmeasured[at]] = end;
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
    if (readsCorners(probe)) askCorners(corners, probe);
  }
  corners.wait(limit);

  bus::CallBatch check(*bus);
  for (auto& probe : probes) {
    if (!readsCorners(probe)) continue;
    for (const auto call : {probe.topLeft, probe.topRight, probe.bottomLeft, probe.bottomRight}) {
      noteAnswer(probe, corners, call);
    }
    takeCorners(corners, check, probe);
  }
  check.wait(limit);

  for (auto& probe : probes) {
    if (!readsCorners(probe)) continue;
    noteAnswer(probe, check, probe.topCharacter);
    noteAnswer(probe, check, probe.bottomCharacter);
    checkTopCharacter(check.reply(probe.topCharacter), probe);
    checkBottomCharacter(check.reply(probe.bottomCharacter), probe);
  }
  searchEdges(*bus, settling_, memory_, probes, limit);
  for (auto& probe : probes) leaveToPlaces(probe);

  for (auto& probe : probes) {
    if (readsCorners(probe)) narrowToEdges(probe);
  }
  fitToPlaces(*bus, settling_, probes, limit);
  markEllipsisCuts(*bus, probes, limit);
  markColumnTexts(*bus, settling_, probes, limit);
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
// none more than the desktop reads at once; a text that would pass that is left unread. Each text
// is copied out of its answers, which are then let go of, before the next: once memory passes its
// bound, the texts still held in answers are unread, as their answers might as well not have come.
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
      probe.text = TextPieces(texts, probe.target.container, probe.target.start, probe.last);
    }
  }
  texts.wait(limit);
  const auto copy = [&](VisibleRangeProbe& probe) { return copyText(texts, probe); };
  texts.copyInTurn(probes | std::views::filter(asksText), copy, markUnanswered);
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
    // A text asked about but not got is handed on as unread, never dropped.
    if (probe.unanswered) {
      visible[index] = unansweredText(probe);
      continue;
    }
    if (probe.failed) {
      // A text whose range was to be held against its places lies in view, cut by its box: one
      // whose range was not found is said unread, never left to a reading of its whole value.
      if (probe.endsChecked) visible[index] = unansweredText(probe);
      continue;
    }
    if (probe.leftUnread || probe.refused || probe.answeredEmpty) {
      // Without the text, the range counts code points.
      const TextRange range{probe.first - probe.target.start, probe.last - probe.first};
      visible[index] = VisibleText{.range = range,
                                   .text = std::nullopt,
                                   .leftUnread = probe.leftUnread,
                                   .unreadable = probe.refused || probe.answeredEmpty};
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
    visible[index] = VisibleText{.range = range, .text = std::move(part), .inferred = probe.cutUnseen};
  }
  return visible;
}

}  // namespace tessaryn::desktop::atspi
