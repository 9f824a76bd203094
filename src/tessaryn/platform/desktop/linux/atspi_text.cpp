#include "tessaryn/foundation/text/text_offsets.hpp"
#include "tessaryn/foundation/text/utf16.hpp"
#include "tessaryn/foundation/text/utf8.hpp"
#include "tessaryn/platform/desktop/linux/atspi_calls.hpp"
#include "tessaryn/platform/desktop/linux/atspi_desktop.hpp"

// The bus counts text in code points, the reader in UTF-16 units: every offset is converted here,
// against the text it belongs to (see `BusText`).

namespace tessaryn::desktop {

using namespace atspi;

namespace {

// Corners of a visible part are probed this far inside it, so that they hit its characters.
constexpr double cornerInset = 1;

// The place a browser gives a character that it has not placed.
constexpr std::array<std::int32_t, 4> noPlace{};

bool isPlaced(const std::array<std::int32_t, 4>& place) { return place != noPlace; }

// Whether a character's place is a point with a height but no width, as the characters hidden
// behind an ellipsis are placed.
bool standsAtOnePoint(const std::array<std::int32_t, 4>& place) { return place[2] <= 1 && place[3] > 0; }

bool isUsable(TextRange range) {
  return range.location >= 0 && range.length >= 0 && range.location <= INT32_MAX - range.length;
}

// The part of a text that a range of its UTF-16 units covers; nothing past its end.
std::optional<std::string> partOf(const std::string& text, TextRange range) {
  const auto begin = byteOffsetFromUtf16(text, static_cast<std::size_t>(range.location));
  const auto end = byteOffsetFromUtf16(text, static_cast<std::size_t>(range.end()));
  if (!begin || !end) return std::nullopt;
  return text.substr(*begin, *end - *begin);
}

template <class Search>
int middleOf(const Search& search) {
  return search.low + (search.high - search.low) / 2;
}

// Halves every search's span (`low`, `high`) at once, one batch of bus calls a round asking where
// each middle character lies, until every span has narrowed to neighbours or the limit passes.
// `narrow(search, middle, place)` moves the search's low or its high to the middle.
template <class Search, class Narrow>
void halveTogether(bus::BusConnection& bus, std::vector<Search>& searches, Deadline limit, const Narrow& narrow) {
  while (!limit.hasPassed()) {
    bus::CallBatch round(bus);
    bool asked = false;
    for (auto& search : searches) {
      search.call = bus::CallBatch::noCall;
      if (search.high - search.low <= 1) continue;
      search.call = callRangeExtents(round, search.probe->target.container, middleOf(search), middleOf(search) + 1);
      asked = true;
    }
    if (!asked) return;
    round.wait(limit);
    for (auto& search : searches) {
      if (search.call != bus::CallBatch::noCall)
        narrow(search, middleOf(search), round.reply(search.call).readFourInt32());
    }
  }
}

}  // namespace

// The target's text up to code point `endLimit` of the container (-1: to the target's end).
std::optional<BusText> AtspiDesktop::textOf(const TextTarget& target, int endLimit, Deadline limit) {
  auto* bus = connections_.accessibilityBus();
  if (bus == nullptr) return std::nullopt;
  int end = target.end;
  if (endLimit >= 0 && (end < 0 || endLimit < end)) end = endLimit;
  bus::CallBatch batch(*bus);
  const auto call = callText(batch, target.container, target.start, end);
  batch.wait(limit);
  auto text = batch.reply(call).readString();
  if (!text) return std::nullopt;
  return BusText(*text, memory_.isGecko(target.container.busName, limit));
}

std::optional<std::string> AtspiDesktop::stringForRange(const Element& element, TextRange range) {
  if (!isUsable(range)) return std::nullopt;
  const auto target = textTargetOf(element);
  // A code point is at least one unit, and padding stands for one, so as many code points as the
  // range's end in units suffice.
  const auto text = textOf(target, target.start + range.end(), connections_.deadline());
  if (!text) return std::nullopt;
  return partOf(text->text(), range);
}

std::optional<TextRange> AtspiDesktop::rangeForPosition(const Element& element, Point point) {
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

std::optional<Rect> AtspiDesktop::boundsForRange(const Element& element, TextRange range) {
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

// What is learnt of one text on the way to its visible range. `first` and `last` are code points
// of the container: the first visible one and the one after the last.
struct AtspiDesktop::VisibleRangeProbe {
  TextTarget target;
  Rect frame;
  Rect visible;
  int first = 0;
  int last = 0;
  bool cornersNeeded = false;
  bool scrolls = false;  // The text may scroll inside its frame, as a text area's does.
  bool mayEndInEllipsis = false;
  bool endUnverified = false;             // An ellipsis may hide its end, and the check could not be made.
  std::optional<std::string> placedText;  // The target's text, read with the place.
  bool failed = false;
  int top = 0;     // The first visible code point, as the corners found it.
  int bottom = 0;  // The last visible code point, as the corners found it.
  bool searchTop = false;
  bool searchBottom = false;
  std::size_t topLeft = bus::CallBatch::noCall;
  std::size_t bottomRight = bus::CallBatch::noCall;
  std::size_t topCharacter = bus::CallBatch::noCall;
  std::size_t bottomCharacter = bus::CallBatch::noCall;
  std::size_t text = bus::CallBatch::noCall;
};

// One search for an edge of a visible part that no corner found. The top's search narrows `low`
// (known to fail, or before the start) and `high` (known to pass, or the last character) to the first
// character whose line reaches below the top of the visible part; the bottom's narrows `low` (known to
// pass, or the start) and `high` (known to fail, or one past the end) to the last character whose line
// starts above its bottom.
struct AtspiDesktop::EdgeSearch {
  VisibleRangeProbe* probe = nullptr;
  bool top = false;
  int low = 0;
  int high = 0;
  std::size_t call = bus::CallBatch::noCall;
  std::size_t edgeCall = bus::CallBatch::noCall;
  std::size_t neighbourCall = bus::CallBatch::noCall;
  std::size_t farEndCall = bus::CallBatch::noCall;

  void restart() {
    low = top ? probe->target.start - 1 : probe->target.start;
    high = top ? probe->last - 1 : probe->last;
    edgeCall = neighbourCall = farEndCall = bus::CallBatch::noCall;
  }
  // Whether a character placed there lies on the visible side of the edge searched for.
  bool passes(const std::array<std::int32_t, 4>& place) const {
    if (top) return place[1] + place[3] > probe->visible.y;
    return place[1] < probe->visible.maxY();
  }
  void narrow(int middle, const std::array<std::int32_t, 4>& place) {
    const bool visibleSide = passes(place);
    if (top) {
      (visibleSide ? high : low) = middle;
    } else {
      (visibleSide ? low : high) = middle;
    }
  }
  // Whether a character placed there lies in the visible part, as the edge's own character must.
  bool showsIn(const std::array<std::int32_t, 4>& place) const {
    return place[1] < probe->visible.maxY() && place[1] + place[3] > probe->visible.y;
  }
  int edge() const { return top ? high : low; }
  // The character just past the edge, when the text has one.
  std::optional<int> neighbour() const {
    const int past = top ? low : high;
    if (past < probe->target.start || past >= probe->last) return std::nullopt;
    return past;
  }
  // The character at the other end of the text. An edge at the text's own end has no neighbour
  // past it; there, a text whose two ends share one place has been given a made-up place.
  int farEnd() const { return top ? probe->last - 1 : probe->target.start; }

  void askConfirmation(bus::CallBatch& batch) {
    const auto& container = probe->target.container;
    edgeCall = callRangeExtents(batch, container, edge(), edge() + 1);
    if (const auto past = neighbour()) {
      neighbourCall = callRangeExtents(batch, container, *past, *past + 1);
    } else if (farEnd() != edge()) {
      farEndCall = callRangeExtents(batch, container, farEnd(), farEnd() + 1);
    }
  }
  // The edge stands when its character, asked again, shows; the neighbour past it, when it has one,
  // lies outside; and, at the text's own end, the text's other end stands elsewhere.
  bool stands(const bus::CallBatch& batch) const {
    const auto place = batch.reply(edgeCall).readFourInt32();
    if (!place || !isPlaced(*place) || !showsIn(*place)) return false;
    if (neighbourCall != bus::CallBatch::noCall) {
      const auto past = batch.reply(neighbourCall).readFourInt32();
      return past && isPlaced(*past) && !passes(*past);
    }
    if (farEndCall != bus::CallBatch::noCall) {
      const auto other = batch.reply(farEndCall).readFourInt32();
      return other && *other != *place;
    }
    return true;
  }
  void settle() { (top ? probe->top : probe->bottom) = edge(); }
};

bool AtspiDesktop::cannotScroll(const Element& element) const {
  if (element.isTextRun()) return true;
  const auto role = memory_.rememberedRole(element);
  return role && (isTextLeaf(*role) || *role == static_cast<std::uint32_t>(ATSPI_ROLE_LABEL));
}

// Where a text lies, from the answer to the question `placeTexts` asked. A browser's placeholder
// for a run's place is asked for again (see `placeholderSettleSeconds`).
std::optional<Rect> AtspiDesktop::placeAnswered(const Element& element, const TextTarget& target,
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
// an ellipsis. A text that cannot scroll is most often seen whole, so its text comes with its
// place, and its length is that of its text.
void AtspiDesktop::placeTexts(std::span<const Element> elements, std::span<const Rect> areas,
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
    if (cannotScroll(elements[index])) {
      call.text = callText(place, target.container, target.start, target.end);
    } else {
      call.count = callProperty(place, target.container, textInterface, "CharacterCount");
    }
  }
  place.wait(limit);
  for (std::size_t index = 0; index < elements.size(); ++index) {
    auto& probe = probes[index];
    const auto& call = calls[index];
    const auto& target = probe.target;
    auto frame = knownFrame(index);
    if (!frame) frame = placeAnswered(elements[index], target, place.reply(call.frame), limit);
    std::optional<int> end;
    if (call.text != bus::CallBatch::noCall) {
      probe.placedText = place.reply(call.text).readString();
      if (probe.placedText) end = target.start + static_cast<int>(codePointCount(*probe.placedText));
    } else if (const auto count = place.reply(call.count).readVariantInt32()) {
      end = target.end >= 0 ? std::min(target.end, *count) : *count;
    }
    const auto visible = frame ? intersection(*frame, areas[index]) : std::nullopt;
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
    probe.cornersNeeded = probe.scrolls || !areas[index].contains(*frame);
    probe.mayEndInEllipsis = probe.cornersNeeded || isLabel;
  }
}

// The characters at the corners of each visible part, in two batches. A toolkit may answer a
// corner with the character just outside, such as the line break before a line, so a character
// that lies outside the visible part is stepped over. A corner that falls on no character, such as
// a margin or the end of a short line, leaves that edge to a search where the text may go on past
// it: where the frame cuts the text, or anywhere in a text that scrolls inside its frame, whose
// edges are not its text's.
void AtspiDesktop::readCorners(std::vector<VisibleRangeProbe>& probes, Deadline limit) {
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
    if (above && (*above)[3] > 0 && (*above)[1] + (*above)[3] <= probe.visible.y) ++probe.top;
    if (below && (*below)[3] > 0 && (*below)[1] >= probe.visible.maxY()) --probe.bottom;
  }
  searchEdges(probes, limit);

  for (auto& probe : probes) {
    if (probe.failed || !probe.cornersNeeded) continue;
    const int end = probe.last;
    probe.first = std::clamp(probe.top, probe.target.start, end);
    probe.last = std::clamp(probe.bottom + 1, probe.target.start, end);
    if (probe.last <= probe.first) probe.failed = true;
  }
  trimEllipses(probes, limit);
}

// A label too narrow for its text may end it with an ellipsis: the characters it stands for are
// all placed at one point, with no width, after the ellipsis. The visible range then ends before
// the first of them. Found by halving, one batch per halving for every ellipsised text.
void AtspiDesktop::trimEllipses(std::vector<VisibleRangeProbe>& probes, Deadline limit) {
  auto* bus = connections_.accessibilityBus();
  bus::CallBatch ends(*bus);
  std::vector<std::pair<std::size_t, std::size_t>> calls(probes.size(),
                                                         {bus::CallBatch::noCall, bus::CallBatch::noCall});
  for (std::size_t index = 0; index < probes.size(); ++index) {
    auto& probe = probes[index];
    if (probe.failed || !probe.mayEndInEllipsis || probe.last - probe.first < 2) continue;
    calls[index] = {callRangeExtents(ends, probe.target.container, probe.last - 2, probe.last - 1),
                    callRangeExtents(ends, probe.target.container, probe.last - 1, probe.last)};
  }
  ends.wait(limit);

  struct Search {
    VisibleRangeProbe* probe;
    std::int32_t x;  // Where the hidden characters stand.
    int low;         // Known to stand before them.
    int high;        // Known to be one of them.
    std::size_t call = bus::CallBatch::noCall;
  };
  std::vector<Search> searches;
  for (std::size_t index = 0; index < probes.size(); ++index) {
    if (calls[index].first == bus::CallBatch::noCall) continue;
    const auto before = ends.reply(calls[index].first).readFourInt32();
    const auto last = ends.reply(calls[index].second).readFourInt32();
    auto& probe = probes[index];
    if (!before || !last) {
      probe.endUnverified = true;
      continue;
    }
    if (!standsAtOnePoint(*before) || !standsAtOnePoint(*last) || (*before)[0] != (*last)[0]) continue;
    searches.push_back({&probe, (*last)[0], probe.first - 1, probe.last - 1});
  }
  halveTogether(*bus, searches, limit, [](Search& search, int middle, const auto& place) {
    // A character without an answer could be hidden or not: the search ends there.
    if (!place) {
      search.probe->endUnverified = true;
      search.low = search.high;
      return;
    }
    const bool hidden = standsAtOnePoint(*place) && (*place)[0] == search.x;
    (hidden ? search.high : search.low) = middle;
  });
  for (const auto& search : searches) {
    if (search.probe->endUnverified || search.high - search.low > 1) {
      search.probe->endUnverified = true;
      continue;
    }
    search.probe->last = search.high;
    if (search.probe->last <= search.probe->first) search.probe->failed = true;
  }
}

// The edges that no corner found, by halving: the first character whose line reaches below the top
// of the visible part, and the last whose line starts above its bottom. Text runs from the top of
// its frame down, so the characters' places order them. One batch per halving, for every search.
//
// A browser that has not yet placed a character may answer with a place that it gives every such
// character, as Chromium does for the lines of a text area until it has laid them out for assistive
// technology, and the halving then ends in the wrong place. An edge stands only when its character,
// asked again, lies in the visible part and the neighbour past it still outside; else its search
// runs once more, and a second miss leaves the text without a visible range.
void AtspiDesktop::searchEdges(std::vector<VisibleRangeProbe>& probes, Deadline limit) {
  std::vector<EdgeSearch> searches;
  for (auto& probe : probes) {
    if (probe.failed || !probe.cornersNeeded) continue;
    if (probe.searchTop) searches.push_back({.probe = &probe, .top = true});
    if (probe.searchBottom) searches.push_back({.probe = &probe, .top = false});
  }
  for (auto& search : searches) search.restart();

  const auto narrowOnAnswer = [&](EdgeSearch& search, int middle, auto place) {
    // An empty answer gives the character no place yet, as a browser answers before its layout or
    // for a character scrolled out of a text area. A page's element is asked again, since a browser
    // answers for real once its cache is filled; a document viewer places some characters at a
    // point without size, and that is its answer.
    const auto& container = search.probe->target.container;
    if (place == noPlace && memory_.isPageNode(container, std::nullopt)) {
      place = settling_.rangeExtents(container, middle, middle + 1, limit);
    }
    if (!place || !isPlaced(*place)) {
      search.probe->failed = true;
      search.low = search.high;
      return;
    }
    search.narrow(middle, *place);
  };
  constexpr int searchesOfAnEdge = 2;
  for (int round = 0; round < searchesOfAnEdge && !searches.empty(); ++round) {
    halveTogether(*connections_.accessibilityBus(), searches, limit, narrowOnAnswer);
    searches = confirmEdges(searches, limit);
  }
  for (const auto& search : searches) search.probe->failed = true;
}

// Asks again where each found edge's character lies, and the character that tells whether it stands
// (see `EdgeSearch::stands`). Settles the edges that stand; answers the searches whose edge did
// not, made ready to run again.
std::vector<AtspiDesktop::EdgeSearch> AtspiDesktop::confirmEdges(std::vector<EdgeSearch>& searches, Deadline limit) {
  bus::CallBatch confirm(*connections_.accessibilityBus());
  for (auto& search : searches) {
    if (!search.probe->failed && search.high - search.low <= 1) search.askConfirmation(confirm);
  }
  confirm.wait(limit);
  std::vector<EdgeSearch> missed;
  for (auto& search : searches) {
    if (search.probe->failed) continue;
    if (search.edgeCall == bus::CallBatch::noCall) {
      search.probe->failed = true;
    } else if (search.stands(confirm)) {
      search.settle();
    } else {
      search.restart();
      missed.push_back(search);
    }
  }
  return missed;
}

std::optional<TextRange> AtspiDesktop::visibleCharacterRange(const Element& element, const Rect& visibleArea) {
  const auto visible = visibleTexts(std::span(&element, 1), std::span(&visibleArea, 1), {}).front();
  if (!visible) return std::nullopt;
  return visible->range;
}

std::vector<std::optional<VisibleText>> AtspiDesktop::visibleTexts(std::span<const Element> elements,
                                                                   std::span<const Rect> visibleAreas,
                                                                   std::span<const std::optional<Rect>> frames) {
  std::vector<std::optional<VisibleText>> visible(elements.size());
  auto* bus = connections_.accessibilityBus();
  if (bus == nullptr || visibleAreas.size() < elements.size()) return visible;
  const Deadline limit = connections_.deadline();
  std::vector<VisibleRangeProbe> probes(elements.size());
  for (std::size_t index = 0; index < elements.size(); ++index) probes[index].target = textTargetOf(elements[index]);
  placeTexts(elements, visibleAreas, frames, probes, limit);
  readCorners(probes, limit);

  // The texts up to their last visible code point, to count the range in UTF-16 units.
  bus::CallBatch texts(*bus);
  for (auto& probe : probes) {
    const bool known = probe.placedText.has_value();
    if (!probe.failed && !known) probe.text = callText(texts, probe.target.container, probe.target.start, probe.last);
  }
  texts.wait(limit);
  for (std::size_t index = 0; index < probes.size(); ++index) {
    const auto& probe = probes[index];
    if (probe.failed) continue;
    const auto read = probe.text == bus::CallBatch::noCall ? probe.placedText : texts.reply(probe.text).readString();
    if (!read) continue;
    const BusText text(*read, memory_.isGecko(probe.target.container.busName, limit));
    const auto location = text.utf16At(probe.first - probe.target.start);
    const auto stop = text.utf16At(std::min(probe.last - probe.target.start, text.busLength()));
    if (!location || !stop || *stop <= *location) continue;
    const TextRange range{*location, *stop - *location};
    auto part = partOf(text.text(), range);
    if (!part) continue;
    // What an ellipsis may hide is not handed on as shown.
    if (probe.endUnverified) part.reset();
    visible[index] = VisibleText{range, std::move(part)};
  }
  return visible;
}

}  // namespace tessaryn::desktop
