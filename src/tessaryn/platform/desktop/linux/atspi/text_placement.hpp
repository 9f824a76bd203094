#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tessaryn/foundation/core/deadline.hpp"
#include "tessaryn/platform/desktop/element.hpp"
#include "tessaryn/platform/desktop/geometry.hpp"
#include "tessaryn/platform/desktop/linux/atspi/calls.hpp"
#include "tessaryn/platform/desktop/linux/atspi/connections.hpp"
#include "tessaryn/platform/desktop/linux/atspi/node_memory.hpp"
#include "tessaryn/platform/desktop/linux/atspi/page_settling.hpp"
#include "tessaryn/platform/desktop/linux/atspi/page_visibility.hpp"
#include "tessaryn/platform/desktop/linux/atspi/visible_range_probe.hpp"
#include "tessaryn/platform/desktop/text_range.hpp"

// The bus counts text in code points, the reader in UTF-16 units: every offset is converted here,
// against the text it belongs to (see `BusText`).

namespace tessaryn::desktop::atspi {

/// Where the visible part of each of many texts lies, from the application's own answers: the
/// characters at the corners of the part of its frame in view, an edge found by halving where no
/// corner falls on a character (text_edges.cpp), and the characters hidden behind an ellipsis
/// left out (see `Desktop::visibleTexts`). Of a page's text only the part inside the box of the
/// element that holds it, and beside an element drawn over it in part, is looked at
/// (`PageVisibility`).
class TextPlacement {
 public:
  TextPlacement(Connections& connections, NodeMemory& memory, PageSettling& settling, PageVisibility& visibility)
      : connections_(connections), memory_(memory), settling_(settling), visibility_(visibility) {}

  /// Under one call's deadline.
  std::vector<std::optional<VisibleText>> visibleTexts(std::span<const Element> elements,
                                                       std::span<const Rect> visibleAreas,
                                                       std::span<const std::optional<Rect>> frames,
                                                       std::int64_t maximumFetched);

 private:
  /// Whether a text shows all of it when its frame lies inside the area: a run, a label or a
  /// page's static text, as opposed to a text area that scrolls inside its frame.
  bool cannotScroll(const Element& element) const;
  const std::string* runTextOf(const Element& element) const;
  int placedEnd(const TextTarget& run) const;
  std::optional<Rect> placeAnswered(const Element& element, const TextTarget& target, const bus::Message& reply,
                                    Deadline limit);
  void placeTexts(std::span<const Element> elements, std::span<const Rect> areas,
                  std::span<const std::optional<Rect>> frames, std::vector<VisibleRangeProbe>& probes, Deadline limit);
  /// The calls that ask for one text's place and length.
  struct PlaceCalls {
    std::size_t frame = bus::CallBatch::noCall;
    std::size_t count = bus::CallBatch::noCall;
    std::size_t text = bus::CallBatch::noCall;
  };
  /// The end of one text, and whether it went on past what was read with its place.
  struct TextEnd {
    std::optional<int> end;
    bool measureApart = false;
  };
  PlaceCalls askPlace(bus::CallBatch& batch, const Element& element, bool frameKnown, VisibleRangeProbe& probe,
                      Deadline limit);
  static TextEnd endOfPlacedRead(const bus::Message& reply, VisibleRangeProbe& probe);
  static TextEnd endAnswered(const bus::CallBatch& batch, const PlaceCalls& calls, VisibleRangeProbe& probe);
  bool isOnWebPage(const Element& element) const;
  bool mayRunOnUnseen(const Element& element, const Rect& frame, const Rect& holder) const;
  bool mayLieInColumns(const Element& element, const Rect& frame, const Rect& holder) const;
  void takePlace(VisibleRangeProbe& probe, const Element& element, const Rect& area, const std::optional<Rect>& frame,
                 std::optional<int> end, Deadline limit);
  void measureLongTexts(std::vector<VisibleRangeProbe>& probes, const std::vector<std::size_t>& unmeasured,
                        std::vector<std::optional<int>>& ends, Deadline limit);
  void readTexts(std::vector<VisibleRangeProbe>& probes, std::int64_t maximumFetched, Deadline limit);
  void readCorners(std::vector<VisibleRangeProbe>& probes, Deadline limit);
  std::vector<Rect> uncoveredAreas(std::span<const Element> elements, std::span<const Rect> visibleAreas,
                                   std::span<const std::optional<Rect>> frames, std::vector<bool>& coverUnknown,
                                   Deadline limit);

  Connections& connections_;
  NodeMemory& memory_;
  PageSettling& settling_;
  PageVisibility& visibility_;
};

/// The part of a text that a range of its UTF-16 units covers; nothing past its end.
std::optional<std::string> partOf(const std::string& text, TextRange range);

}  // namespace tessaryn::desktop::atspi
