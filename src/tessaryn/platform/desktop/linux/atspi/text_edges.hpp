#pragma once

#include <vector>

#include "tessaryn/foundation/core/deadline.hpp"
#include "tessaryn/platform/desktop/linux/atspi/node_memory.hpp"
#include "tessaryn/platform/desktop/linux/atspi/page_settling.hpp"
#include "tessaryn/platform/desktop/linux/atspi/visible_range_probe.hpp"
#include "tessaryn/platform/desktop/linux/bus/connection.hpp"

// The searches of text placement that halve a text on its characters' places, one batch of calls
// for every text searched at once per halving.

namespace tessaryn::desktop::atspi {

/// The edges of the visible parts that no corner found (`VisibleRangeProbe::searchTop` and
/// `searchBottom`): the first character whose line reaches below the top of the visible part,
/// and the last whose line starts above its bottom. A text whose edge cannot be found fails.
void searchEdges(bus::Connection& bus, PageSettling& settling, const NodeMemory& memory,
                 std::vector<VisibleRangeProbe>& probes, Deadline limit);

/// Moves each checked visible range (`VisibleRangeProbe::endsChecked`) to the characters that
/// show in the visible part by their places: an end whose character lies outside, or whose
/// neighbour past it lies inside, is found again by halving between characters that show and
/// characters that do not. A range neither of whose ends shows cannot be told and is marked
/// `endUnverified`.
void fitToPlaces(bus::Connection& bus, PageSettling& settling, std::vector<VisibleRangeProbe>& probes, Deadline limit);

/// Marks `cutUnseen` each fitted range that an ellipsis may cut, by its browser's rule: in Chromium,
/// a text that may run on unseen past its box (`VisibleRangeProbe::mayRunOnUnseen`) whose range
/// ends before the text does; in Gecko, a range that may hide characters under an ellipsis
/// (`VisibleRangeProbe::mayHideUnderEllipsis()`) and whose end its holder's box cuts at a side, on
/// that end's line.
void markEllipsisCuts(bus::Connection& bus, std::vector<VisibleRangeProbe>& probes, Deadline limit);

/// Marks `cutUnseen` each text that may lie in columns (`VisibleRangeProbe::mayLieInColumns`) whose
/// last character does not stand on the last line of its frame: the text goes on in columns that
/// its frame does not show, and its places do not say which of them show.
void markColumnTexts(bus::Connection& bus, PageSettling& settling, std::vector<VisibleRangeProbe>& probes,
                     Deadline limit);

/// Ends each visible range that may end in an ellipsis before the characters the ellipsis stands
/// for; a range whose end could not be checked is marked `endUnverified`.
void trimEllipses(bus::Connection& bus, std::vector<VisibleRangeProbe>& probes, Deadline limit);

}  // namespace tessaryn::desktop::atspi
