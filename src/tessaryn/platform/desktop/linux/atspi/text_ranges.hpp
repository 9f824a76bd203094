#pragma once

#include <optional>
#include <string>

#include "tessaryn/foundation/core/deadline.hpp"
#include "tessaryn/platform/desktop/element.hpp"
#include "tessaryn/platform/desktop/geometry.hpp"
#include "tessaryn/platform/desktop/linux/atspi/bus_text.hpp"
#include "tessaryn/platform/desktop/linux/atspi/calls.hpp"
#include "tessaryn/platform/desktop/linux/atspi/connections.hpp"
#include "tessaryn/platform/desktop/linux/atspi/node_memory.hpp"
#include "tessaryn/platform/desktop/linux/atspi/page_settling.hpp"
#include "tessaryn/platform/desktop/text_range.hpp"

// The bus counts text in code points, the reader in UTF-16 units: every offset is converted here,
// against the text it belongs to (see `BusText`). Where the visible part of a text lies is text
// placement's (text_placement.hpp).

namespace tessaryn::desktop::atspi {

/// Ranges of one element's text in UTF-16 units, each asked under one call's deadline: the text of a
/// range, the character under a point, and where a range lies.
class TextRanges {
 public:
  TextRanges(Connections& connections, NodeMemory& memory, PageSettling& settling)
      : connections_(connections), memory_(memory), settling_(settling) {}

  /// See `Desktop::stringForRange`.
  std::optional<std::string> stringFor(const Element& element, TextRange range);
  /// See `Desktop::rangeForPosition`.
  std::optional<TextRange> rangeAt(const Element& element, Point point);
  /// See `Desktop::boundsForRange`.
  std::optional<Rect> boundsOf(const Element& element, TextRange range);

 private:
  std::optional<BusText> textOf(const TextTarget& target, int endLimit, Deadline limit);

  Connections& connections_;
  NodeMemory& memory_;
  PageSettling& settling_;
};

}  // namespace tessaryn::desktop::atspi
