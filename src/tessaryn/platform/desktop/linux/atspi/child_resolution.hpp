#pragma once

#include <optional>
#include <span>
#include <vector>

#include "tessaryn/foundation/core/deadline.hpp"
#include "tessaryn/platform/desktop/element.hpp"
#include "tessaryn/platform/desktop/linux/atspi/calls.hpp"
#include "tessaryn/platform/desktop/linux/atspi/connections.hpp"
#include "tessaryn/platform/desktop/linux/atspi/node_memory.hpp"
#include "tessaryn/platform/desktop/linux/atspi/page_settling.hpp"
#include "tessaryn/platform/desktop/linux/atspi/passed_over_text.hpp"

namespace tessaryn::desktop::atspi {

/// The children of nodes as the reader sees them (see `logicalChildren`): a node's own children,
/// with the pieces of its own text between them as text runs where no child carries them. On the
/// way it learns the nodes' roles, waits for a Gecko page's texts (`PageSettling`), notes the page
/// nodes met and which nodes' own text the children pass over (`PassedOverText`).
class ChildResolution {
 public:
  ChildResolution(Connections& connections, NodeMemory& memory, PageSettling& settling, PassedOverText& passedOver)
      : connections_(connections), memory_(memory), settling_(settling), passedOver_(passedOver) {}

  /// The children of each element, in the order given; nothing for an element whose children
  /// could not be read, or are not listed.
  std::vector<std::optional<ResolvedChildren>> resolve(std::span<const Element> elements, Deadline limit);
  /// Up to `size` children of each element from `offset` on, text runs among them, in the order
  /// given, under one call's deadline (see `Desktop::children`); nothing for an element whose
  /// children could not be read. A negative offset or size gives every element an empty page.
  std::vector<std::optional<std::vector<Element>>> pagesOf(std::span<const Element> elements, int offset, int size);

 private:
  std::vector<bool> unlistable(std::span<const Element> elements, Deadline limit);

  Connections& connections_;
  NodeMemory& memory_;
  PageSettling& settling_;
  PassedOverText& passedOver_;
};

}  // namespace tessaryn::desktop::atspi
