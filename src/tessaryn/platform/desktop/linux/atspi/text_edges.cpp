#include "tessaryn/platform/desktop/linux/atspi/text_edges.hpp"

#include <array>
#include <cstdint>
#include <functional>

#include "tessaryn/platform/desktop/linux/atspi/calls.hpp"

namespace tessaryn::desktop::atspi {

namespace {

// The place a browser gives a character that it has not placed.
constexpr std::array<std::int32_t, 4> noPlace{};

bool isPlaced(const std::array<std::int32_t, 4>& place) { return place != noPlace; }

// Whether a character's place is a point with a height but no width, as the characters hidden
// behind an ellipsis are placed.
bool standsAtOnePoint(const std::array<std::int32_t, 4>& place) { return place[2] <= 1 && place[3] > 0; }

template <class Search>
int middleOf(const Search& search) {
  return search.low + (search.high - search.low) / 2;
}

// Halves every search's span (`low`, `high`) at once, one batch of bus calls a round asking where
// each middle character lies, until every span has narrowed to neighbours or the limit passes.
// `narrow(search, middle, place)` moves the search's low or its high to the middle. A search that
// the limit leaves open, or whose question goes unanswered, leaves its text unanswered.
template <class Search, class Narrow>
void halveTogether(bus::Connection& bus, std::vector<Search>& searches, Deadline limit, const Narrow& narrow) {
  for (;;) {
    bus::CallBatch round(bus);
    bool asked = false;
    for (auto& search : searches) {
      search.call = bus::CallBatch::noCall;
      if (search.high - search.low <= 1) continue;
      if (limit.hasPassed()) {
        search.probe->unanswered = true;
        continue;
      }
      search.call = callRangeExtents(round, search.probe->target.container, middleOf(search), middleOf(search) + 1);
      asked = true;
    }
    if (!asked) return;
    round.wait(limit);
    for (auto& search : searches) {
      if (search.call == bus::CallBatch::noCall) continue;
      noteAnswer(*search.probe, round, search.call);
      narrow(search, middleOf(search), round.reply(search.call).readFourInt32());
    }
  }
}

// One search for an edge of a visible part that no corner found. The top's search narrows `low`
// (known to fail, or before the start) and `high` (known to pass, or the last character) to the first
// character whose line reaches below the top of the visible part; the bottom's narrows `low` (known to
// pass, or the start) and `high` (known to fail, or one past the end) to the last character whose line
// starts above its bottom.
struct EdgeSearch {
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

// Asks again where each found edge's character lies, and the character that tells whether it stands
// (see `EdgeSearch::stands`). Settles the edges that stand; answers the searches whose edge did
// not, made ready to run again.
std::vector<EdgeSearch> confirmEdges(bus::Connection& bus, std::vector<EdgeSearch>& searches, Deadline limit) {
  bus::CallBatch confirm(bus);
  for (auto& search : searches) {
    if (!search.probe->failed && search.high - search.low <= 1) search.askConfirmation(confirm);
  }
  confirm.wait(limit);
  std::vector<EdgeSearch> missed;
  for (auto& search : searches) {
    for (const auto call : {search.edgeCall, search.neighbourCall, search.farEndCall}) {
      noteAnswer(*search.probe, confirm, call);
    }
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

}  // namespace

// The edges that no corner found, by halving: the first character whose line reaches below the top
// of the visible part, and the last whose line starts above its bottom. Text runs from the top of
// its frame down, so the characters' places order them. One batch per halving, for every search.
//
// A browser that has not yet placed a character may answer with a place that it gives every such
// character, as Chromium does for the lines of a text area until it has laid them out for assistive
// technology, and the halving then ends in the wrong place. An edge stands only when its character,
// asked again, lies in the visible part and the neighbour past it still outside; else its search
// runs once more, and a second miss leaves the text without a visible range.
void searchEdges(bus::Connection& bus, PageSettling& settling, const NodeMemory& memory,
                 std::vector<VisibleRangeProbe>& probes, Deadline limit) {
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
    if (place == noPlace && memory.isPageNode(container, std::nullopt)) {
      place = settling.rangeExtents(container, middle, middle + 1, limit);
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
    halveTogether(bus, searches, limit, narrowOnAnswer);
    searches = confirmEdges(bus, searches, limit);
  }
  for (const auto& search : searches) search.probe->failed = true;
}

namespace {

using Place = std::optional<std::array<std::int32_t, 4>>;

// Whether a character placed there shows in the visible part: its middle lies across the part's
// width, and its line meets the part's height, as the edge searches take a line cut at the top or
// the bottom. Nothing is told by a place not answered, or not yet given.
std::optional<bool> showsIn(const Place& place, const Rect& visible) {
  if (!place || isPlaceholderRange(place)) return std::nullopt;
  const double middle = (*place)[0] + (*place)[2] / 2.0;
  const bool across = middle >= visible.x && middle <= visible.maxX();
  return across && (*place)[1] < visible.maxY() && (*place)[1] + (*place)[3] > visible.y;
}

// The characters whose places tell whether a range's ends stand: each end's own, its neighbour
// past it, and the text's own end on that side.
struct EndPlaces {
  VisibleRangeProbe* probe = nullptr;
  std::size_t first = bus::CallBatch::noCall;
  std::size_t beforeFirst = bus::CallBatch::noCall;
  std::size_t start = bus::CallBatch::noCall;
  std::size_t last = bus::CallBatch::noCall;
  std::size_t afterLast = bus::CallBatch::noCall;
  std::size_t end = bus::CallBatch::noCall;
};

std::size_t askPlaceOf(bus::CallBatch& batch, const VisibleRangeProbe& probe, int offset) {
  return callRangeExtents(batch, probe.target.container, offset, offset + 1);
}

// One halving for an end of a visible range, between a character that shows and one that does
// not. For the start, `low` does not show and `high` does, and the range begins at `high`; for
// the end, `low` shows and `high` does not, and the range ends after `low`.
struct FitSearch {
  VisibleRangeProbe* probe = nullptr;
  bool start = false;
  int low = 0;
  int high = 0;
  std::size_t call = bus::CallBatch::noCall;
};

// A character's place as answered, or, where a page's browser answered with no place yet, as it
// answers once asked again (see `PageSettling`).
using SettledPlace = std::function<Place(const VisibleRangeProbe& probe, int offset, Place place)>;

// What the places answered say of each end: it stands, it moves to the text's own end, or it is
// searched for between two characters known to lie on either side of it. An end that cannot be
// told leaves the range unverified.
void judgeEnds(const bus::CallBatch& batch, const EndPlaces& asked, const SettledPlace& settled,
               std::vector<FitSearch>& searches) {
  auto& probe = *asked.probe;
  const auto shows = [&](std::size_t call, int offset) -> std::optional<bool> {
    if (call == bus::CallBatch::noCall) return false;
    noteAnswer(probe, batch, call);
    return showsIn(settled(probe, offset, batch.reply(call).readFourInt32()), probe.visible);
  };
  const auto first = shows(asked.first, probe.first);
  const auto beforeFirst = shows(asked.beforeFirst, probe.first - 1);
  const auto start = shows(asked.start, probe.target.start);
  const auto last = shows(asked.last, probe.last - 1);
  const auto afterLast = shows(asked.afterLast, probe.last);
  const auto end = shows(asked.end, probe.end - 1);
  if (!first || !last || !beforeFirst || !afterLast || !start || !end || (!*first && !*last)) {
    probe.endUnverified = true;
    return;
  }
  if (*first && *beforeFirst) {
    if (*start) {
      probe.first = probe.target.start;
    } else {
      searches.push_back({.probe = &probe, .start = true, .low = probe.target.start, .high = probe.first - 1});
    }
  } else if (!*first) {
    searches.push_back({.probe = &probe, .start = true, .low = probe.first, .high = probe.last - 1});
  }
  if (*last && *afterLast) {
    if (*end) {
      probe.last = probe.end;
    } else {
      searches.push_back({.probe = &probe, .start = false, .low = probe.last, .high = probe.end - 1});
    }
  } else if (!*last) {
    searches.push_back({.probe = &probe, .start = false, .low = probe.first, .high = probe.last - 1});
  }
}

}  // namespace

// Chromium answers the character at a corner of a text cut by its holder's box from where the text
// would lie unclipped, or from its last answer, and says nothing of a text that runs on unseen past
// the box it lies in (under an ellipsis); the characters' places it gives are its layout's. So each
// checked range is held against the places of its ends and their neighbours, in one batch, and an
// end that does not stand is found by halving. The characters that show lie next to each other in
// the text wherever a box cuts one line, or cuts a text at its top or bottom.
void fitToPlaces(bus::Connection& bus, PageSettling& settling, std::vector<VisibleRangeProbe>& probes, Deadline limit) {
  const SettledPlace settled = [&](const VisibleRangeProbe& probe, int offset, Place place) {
    if (isPlaceholderRange(place)) place = settling.rangeExtents(probe.target.container, offset, offset + 1, limit);
    return place;
  };
  bus::CallBatch ends(bus);
  std::vector<EndPlaces> asked;
  for (auto& probe : probes) {
    if (probe.failed || !probe.endsChecked || probe.last <= probe.first) continue;
    EndPlaces places{.probe = &probe};
    places.first = askPlaceOf(ends, probe, probe.first);
    if (probe.first > probe.target.start) {
      places.beforeFirst = askPlaceOf(ends, probe, probe.first - 1);
      places.start = askPlaceOf(ends, probe, probe.target.start);
    }
    places.last = askPlaceOf(ends, probe, probe.last - 1);
    if (probe.last < probe.end) {
      places.afterLast = askPlaceOf(ends, probe, probe.last);
      places.end = askPlaceOf(ends, probe, probe.end - 1);
    }
    asked.push_back(places);
  }
  if (asked.empty()) return;
  ends.wait(limit);

  std::vector<FitSearch> searches;
  for (const auto& places : asked) judgeEnds(ends, places, settled, searches);
  halveTogether(bus, searches, limit, [&](FitSearch& search, int middle, const Place& place) {
    const auto shows = showsIn(settled(*search.probe, middle, place), search.probe->visible);
    if (!shows) {
      search.probe->endUnverified = true;
      search.low = search.high;
      return;
    }
    if (search.start) {
      (*shows ? search.high : search.low) = middle;
    } else {
      (*shows ? search.low : search.high) = middle;
    }
  });
  for (const auto& search : searches) {
    auto& probe = *search.probe;
    if (probe.endUnverified || probe.unanswered) continue;
    if (search.start) {
      probe.first = search.high;
    } else {
      probe.last = search.low + 1;
    }
  }
  for (auto& probe : probes) {
    if (probe.endsChecked && !probe.failed && probe.last <= probe.first) probe.failed = true;
  }
}

namespace {

// Whether two characters placed so stand on one line: their heights meet.
bool shareALine(const std::array<std::int32_t, 4>& one, const std::array<std::int32_t, 4>& other) {
  return one[1] < other[1] + other[3] && other[1] < one[1] + one[3];
}

// Whether a character placed so lies left or right of the box: its middle is outside the box's width.
bool liesBeside(const std::array<std::int32_t, 4>& place, const Rect& box) {
  const double middle = place[0] + place[2] / 2.0;
  return middle < box.x || middle > box.maxX();
}

// The characters on either side of one end of a visible range: the last that shows and the first
// past it.
struct EndPair {
  VisibleRangeProbe* probe = nullptr;
  std::size_t shown = bus::CallBatch::noCall;
  std::size_t past = bus::CallBatch::noCall;
};

// Whether the range's end that the pair stands for was cut at a side of the holder's box, on its line.
bool cutOnItsLine(const bus::CallBatch& batch, const EndPair& pair) {
  noteAnswer(*pair.probe, batch, pair.shown);
  noteAnswer(*pair.probe, batch, pair.past);
  const auto shown = batch.reply(pair.shown).readFourInt32();
  const auto past = batch.reply(pair.past).readFourInt32();
  const auto& box = pair.probe->holderBox;
  if (!shown || !past || !box || !isPlaced(*shown) || !isPlaced(*past)) return false;
  return shareALine(*shown, *past) && liesBeside(*past, *box);
}

// The characters on either side of each end of a fitted range that falls inside its text, asked
// in `places`.
void askEndPairs(bus::CallBatch& places, VisibleRangeProbe& probe, std::vector<EndPair>& pairs) {
  if (probe.first > probe.target.start) {
    pairs.push_back({&probe, askPlaceOf(places, probe, probe.first), askPlaceOf(places, probe, probe.first - 1)});
  }
  if (probe.last < probe.end) {
    pairs.push_back({&probe, askPlaceOf(places, probe, probe.last - 1), askPlaceOf(places, probe, probe.last)});
  }
}

}  // namespace

// A line that its holder's box cuts at a side may end there in an ellipsis (`text-overflow`), and
// no browser says which characters it hides. Each places them its own way, and has its own rule:
//
// - Chromium gives the text the box of what shows and places the hidden characters past it, so a
//   text that may run on unseen (`VisibleRangeProbe::mayRunOnUnseen`) whose places fitted its range
//   short of its end was cut under an ellipsis. Nothing is asked.
// - Gecko places the characters it hides as it lays them out, inside the box. The ellipsis stands
//   where the line leaves the box, so a range whose end the box's side cuts on that end's line is
//   inferred; one cut where its text goes on in another column or below the box is not. One batch
//   for all the ranges.
void markEllipsisCuts(bus::Connection& bus, std::vector<VisibleRangeProbe>& probes, Deadline limit) {
  bus::CallBatch places(bus);
  std::vector<EndPair> pairs;
  for (auto& probe : probes) {
    if (probe.failed || probe.endUnverified || probe.last <= probe.first) continue;
    if (probe.mayRunOnUnseen) {
      if (probe.last < probe.end) probe.cutUnseen = true;
    } else if (probe.mayHideUnderEllipsis() && probe.holderBox) {
      askEndPairs(places, probe, pairs);
    }
  }
  if (pairs.empty()) return;
  places.wait(limit);
  for (const auto& pair : pairs) {
    if (cutOnItsLine(places, pair)) pair.probe->cutUnseen = true;
  }
}

// Chromium gives a text laid out in columns the box of its first column and places the characters
// of every column as if in the first, so nothing tells which columns a box's overflow hides. But
// the last character of a text laid out in one column stands on the last line of its box, and
// that of a text whose last column is shorter than its first does not: such a text goes on in
// columns unseen, and all of it is inferred. A text whose last column is as long as its first
// cannot be told. One batch for all the texts.
void markColumnTexts(bus::Connection& bus, PageSettling& settling, std::vector<VisibleRangeProbe>& probes,
                     Deadline limit) {
  bus::CallBatch places(bus);
  std::vector<std::pair<VisibleRangeProbe*, std::size_t>> asked;
  for (auto& probe : probes) {
    if (probe.failed || !probe.mayLieInColumns || probe.end <= probe.target.start) continue;
    asked.emplace_back(&probe, askPlaceOf(places, probe, probe.end - 1));
  }
  if (asked.empty()) return;
  places.wait(limit);
  for (const auto& [probe, call] : asked) {
    noteAnswer(*probe, places, call);
    auto last = places.reply(call).readFourInt32();
    if (isPlaceholderRange(last))
      last = settling.rangeExtents(probe->target.container, probe->end - 1, probe->end, limit);
    if (!last || !isPlaced(*last) || (*last)[3] <= 0) continue;
    const double lineHeight = (*last)[3];
    const bool severalLines = probe->frame.height >= 2 * lineHeight;
    const bool aboveLastLine = (*last)[1] + lineHeight < probe->frame.maxY() - lineHeight / 2;
    if (severalLines && aboveLastLine) probe->cutUnseen = true;
  }
}

// A label too narrow for its text may end it with an ellipsis: the characters it stands for are
// all placed at one point, with no width, after the ellipsis. The visible range then ends before
// the first of them. Found by halving, one batch per halving for every ellipsised text.
void trimEllipses(bus::Connection& bus, std::vector<VisibleRangeProbe>& probes, Deadline limit) {
  bus::CallBatch ends(bus);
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
    noteAnswer(probe, ends, calls[index].first);
    noteAnswer(probe, ends, calls[index].second);
    if (!before || !last) {
      probe.endUnverified = true;
      continue;
    }
    if (!standsAtOnePoint(*before) || !standsAtOnePoint(*last) || (*before)[0] != (*last)[0]) continue;
    searches.push_back({&probe, (*last)[0], probe.first - 1, probe.last - 1});
  }
  halveTogether(bus, searches, limit, [](Search& search, int middle, const auto& place) {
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

}  // namespace tessaryn::desktop::atspi
