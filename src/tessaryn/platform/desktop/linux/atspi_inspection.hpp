#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "tessaryn/foundation/core/deadline.hpp"
#include "tessaryn/platform/desktop/element.hpp"
#include "tessaryn/platform/desktop/element_info.hpp"
#include "tessaryn/platform/desktop/linux/atspi_connections.hpp"
#include "tessaryn/platform/desktop/linux/atspi_node_memory.hpp"
#include "tessaryn/platform/desktop/linux/atspi_page_settling.hpp"

namespace tessaryn::desktop::atspi {

/// One look at each of many elements: role, states and frame, in one batch of questions, a role
/// already known not asked again. A page's placeholders are waited for (`PageSettling`), a
/// document without extents takes its frame's, and a text run takes the states of its container.
class Inspection {
 public:
  Inspection(Connections& connections, NodeMemory& memory, PageSettling& settling)
      : connections_(connections), memory_(memory), settling_(settling) {}

  /// The looks in the order given, under one call's deadline; an element whose states cannot be
  /// read has the role `none`.
  std::vector<ElementInfo> inspect(std::span<const Element> elements);

 private:
  void fillDocumentFrames(std::span<const Element> elements, const std::vector<std::size_t>& documents,
                          std::vector<ElementInfo>& infos, Deadline limit);

  Connections& connections_;
  NodeMemory& memory_;
  PageSettling& settling_;
};

}  // namespace tessaryn::desktop::atspi
