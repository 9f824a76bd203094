#pragma once

#include <optional>

#include "tessaryn/foundation/core/deadline.hpp"
#include "tessaryn/platform/desktop/element.hpp"
#include "tessaryn/platform/desktop/geometry.hpp"
#include "tessaryn/platform/desktop/linux/atspi/child_resolution.hpp"
#include "tessaryn/platform/desktop/linux/atspi/connections.hpp"
#include "tessaryn/platform/desktop/linux/atspi/windows.hpp"

namespace tessaryn::desktop::atspi {

/// The element under a point of the screen, as the application places its elements.
class HitTest {
 public:
  HitTest(Connections& connections, Windows& windows, ChildResolution& children)
      : connections_(connections), windows_(windows), children_(children) {}

  /// The deepest element under `point` in the first window that shows there, the active window
  /// first; the text run under it where its node's text is given in runs. Under one call's
  /// deadline; nothing when no window shows there.
  std::optional<Element> elementAt(const Element& application, Point point);

 private:
  Element deepestAt(bus::Connection& bus, const Element& window, Point point, Deadline limit);
  std::optional<Element> textRunAt(bus::Connection& bus, const Element& container, Point point, Deadline limit);

  Connections& connections_;
  Windows& windows_;
  ChildResolution& children_;
};

}  // namespace tessaryn::desktop::atspi
