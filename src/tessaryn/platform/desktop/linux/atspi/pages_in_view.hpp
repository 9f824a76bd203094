#pragma once

#include <optional>
#include <vector>

#include "tessaryn/platform/desktop/element.hpp"
#include "tessaryn/platform/desktop/linux/atspi/connections.hpp"
#include "tessaryn/platform/desktop/linux/atspi/node_memory.hpp"

namespace tessaryn::desktop::atspi {

/// The pages in view of a document viewer's document, found from the page that the document calls
/// current, without a look at any page out of view (see pages_in_view.cpp).
class PagesInView {
 public:
  PagesInView(Connections& connections, NodeMemory& memory) : connections_(connections), memory_(memory) {}

  /// The pages of `document` that show, in their order, their role remembered. Nothing for a node
  /// that is not a document frame, names no current page or holds other children than pages near
  /// it, or where none of those shows: every child must then be looked at.
  std::optional<std::vector<Element>> of(const Element& document);

 private:
  Connections& connections_;
  NodeMemory& memory_;
};

}  // namespace tessaryn::desktop::atspi
