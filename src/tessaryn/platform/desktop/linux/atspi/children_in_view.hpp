#pragma once

#include <optional>
#include <vector>

#include "tessaryn/platform/desktop/element.hpp"
#include "tessaryn/platform/desktop/geometry.hpp"
#include "tessaryn/platform/desktop/linux/atspi/connections.hpp"
#include "tessaryn/platform/desktop/linux/atspi/node_memory.hpp"
#include "tessaryn/platform/desktop/linux/atspi/pages_in_view.hpp"
#include "tessaryn/platform/desktop/linux/atspi/passed_over_text.hpp"
#include "tessaryn/platform/desktop/linux/atspi/table_rows.hpp"

namespace tessaryn::desktop::atspi {

/// The children in view of a node that claims more children than a read could use, found without
/// listing them (see children_in_view.cpp): the pages in view of a document viewer's document
/// (`PagesInView`), the children in view of a document that has many, the rows in view of a
/// toolkit's long table (`TableRows`), and the cells in view of a table that manages its descendants.
class ChildrenInView {
 public:
  ChildrenInView(Connections& connections, NodeMemory& memory, PagesInView& pages, TableRows& tableRows,
                 PassedOverText& passedOver)
      : connections_(connections), memory_(memory), pages_(pages), tableRows_(tableRows), passedOver_(passedOver) {}

  /// The children in view of `visibleArea`, in the tree's order. Nothing for a node that has few
  /// children or whose answers do not fit a search, and every child must then be looked at.
  std::optional<std::vector<Element>> of(const Element& element, const Rect& visibleArea);
  /// The same for a reader, who reads the node by them (see `Desktop::visibleChildren`): a node
  /// whose children in view are found no longer passes its own text over (`PassedOverText`).
  std::optional<std::vector<Element>> toRead(const Element& element, const Rect& visibleArea);

 private:
  Connections& connections_;
  NodeMemory& memory_;
  PagesInView& pages_;
  TableRows& tableRows_;
  PassedOverText& passedOver_;
};

}  // namespace tessaryn::desktop::atspi
