#pragma once

#include <optional>
#include <vector>

#include "tessaryn/foundation/core/deadline.hpp"
#include "tessaryn/platform/desktop/element.hpp"
#include "tessaryn/platform/desktop/geometry.hpp"
#include "tessaryn/platform/desktop/linux/atspi/children_in_view.hpp"
#include "tessaryn/platform/desktop/linux/atspi/connections.hpp"
#include "tessaryn/platform/desktop/linux/atspi/node_memory.hpp"
#include "tessaryn/platform/desktop/linux/atspi/pages_in_view.hpp"
#include "tessaryn/platform/desktop/linux/bus/call_batch.hpp"

namespace tessaryn::desktop::atspi {

/// The windows of an application, and the focus inside one of them.
class Windows {
 public:
  /// One top-level window and what its states and extents say.
  struct Window {
    Element element;
    bool active = false;
    bool showing = false;
    std::optional<Rect> frame;
  };

  Windows(Connections& connections, NodeMemory& memory, PagesInView& pages, ChildrenInView& inView)
      : connections_(connections), memory_(memory), pages_(pages), inView_(inView) {}

  /// The application's windows, in its order; none when they cannot be read.
  std::vector<Window> of(const Element& application, Deadline limit);
  /// The focused element inside the window: the deepest focused element on screen, a focused
  /// document counting last; without either, the focused element that a browser's page on screen
  /// names, wherever it lies in the page.
  std::optional<Element> focusInside(const Window& window, Deadline limit);

  /// The application's active window ("AXFocusedWindow").
  std::optional<Element> focusedWindow(const Element& application, Deadline limit);
  /// The application's active window, else its first window that shows ("AXMainWindow").
  std::optional<Element> mainWindow(const Element& application, Deadline limit);
  /// The focus inside the application's active window, and only there ("AXFocusedUIElement").
  std::optional<Element> focusedElement(const Element& application, Deadline limit);

 private:
  std::optional<Element> searchFocus(const Window& root, Deadline limit, std::vector<Element>& documents,
                                     std::vector<Element>& pages);
  std::vector<std::size_t> askUnknownRoles(bus::CallBatch& batch, const std::vector<Element>& nodes) const;
  void rememberRoles(const bus::CallBatch& batch, const std::vector<Element>& nodes,
                     const std::vector<std::size_t>& calls);
  std::optional<Element> focusInPages(const std::vector<Element>& pages, Deadline limit);
  std::optional<std::vector<Element>> pageChildrenInView(const Element& node, const std::optional<Rect>& area,
                                                         Deadline limit);

  Connections& connections_;
  NodeMemory& memory_;
  PagesInView& pages_;
  ChildrenInView& inView_;
};

}  // namespace tessaryn::desktop::atspi
