#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tessaryn/platform/desktop/element.hpp"
#include "tessaryn/platform/desktop/geometry.hpp"
#include "tessaryn/platform/desktop/linux/atspi/connections.hpp"
#include "tessaryn/platform/desktop/linux/atspi/node_memory.hpp"
#include "tessaryn/platform/desktop/linux/atspi/page_visibility.hpp"
#include "tessaryn/platform/desktop/linux/atspi/pages_in_view.hpp"
#include "tessaryn/platform/desktop/linux/atspi/passed_over_text.hpp"
#include "tessaryn/platform/desktop/linux/atspi/table_rows.hpp"

namespace tessaryn::desktop::atspi {

/// The children in view of a node that claims more children than a read could use, found without
/// listing them (see children_in_view.cpp): the pages in view of a document viewer's document
/// (`PagesInView`), the children in view of a document that has many, or of a block of a page whose
/// look shows it far taller than the area (`tallBlockAreas`), the rows in view of a toolkit's long
/// table (`TableRows`), and the cells in view of a table that manages its descendants.
class ChildrenInView {
 public:
  /// A block of a page is searched for its children in view only when its frame, as its look in
  /// this read of the page gave it, is more than this many times as tall as the area: only such a
  /// block may hold enough children to be worth a search, and asking every block how many it holds
  /// would cost each read a round trip per node.
  static constexpr double tallBlockAreas = 4;

  ChildrenInView(Connections& connections, NodeMemory& memory, PageVisibility& visibility, PagesInView& pages,
                 TableRows& tableRows, PassedOverText& passedOver)
      : connections_(connections),
        memory_(memory),
        visibility_(visibility),
        pages_(pages),
        tableRows_(tableRows),
        passedOver_(passedOver) {}

  /// The children in view of `visibleArea`, in the tree's order. Nothing for a node that has few
  /// children or whose answers do not fit a search, and every child must then be looked at.
  std::optional<std::vector<Element>> of(const Element& element, const Rect& visibleArea);
  /// The same for a reader, who reads the node by them (see `Desktop::visibleChildren`): a node
  /// whose children in view are found no longer passes its own text over (`PassedOverText`).
  std::optional<std::vector<Element>> toRead(const Element& element, const Rect& visibleArea);

 private:
  bool isTallPageBlock(const Element& element, std::uint32_t role, const Rect& visibleArea);
  std::optional<std::vector<Element>> stackedChildrenInView(bus::Connection& bus, const Element& element,
                                                            const Rect& visibleArea);

  Connections& connections_;
  NodeMemory& memory_;
  PageVisibility& visibility_;
  PagesInView& pages_;
  TableRows& tableRows_;
  PassedOverText& passedOver_;
};

}  // namespace tessaryn::desktop::atspi
