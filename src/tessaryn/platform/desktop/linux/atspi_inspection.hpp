#pragma once

#include <cstddef>
#include <span>
#include <unordered_map>
#include <vector>

#include "tessaryn/foundation/core/deadline.hpp"
#include "tessaryn/platform/desktop/element.hpp"
#include "tessaryn/platform/desktop/element_info.hpp"
#include "tessaryn/platform/desktop/linux/atspi_connections.hpp"
#include "tessaryn/platform/desktop/linux/atspi_node.hpp"
#include "tessaryn/platform/desktop/linux/atspi_node_memory.hpp"
#include "tessaryn/platform/desktop/linux/atspi_page_settling.hpp"
#include "tessaryn/platform/desktop/linux/atspi_page_visibility.hpp"

namespace tessaryn::desktop::atspi {

/// One look at each of many elements: role, states and frame, in one batch of questions, a role
/// already known not asked again. A page's placeholders are waited for (`PageSettling`), a
/// document without extents takes its frame's, a text run takes the states of its container:
/// those the container answered in a look moments before (`recentStatesSeconds`), as when the
/// level above the run was looked at, else asked once for all its runs; and what a page shows
/// beyond its states is told by `PageVisibility`.
class Inspection {
 public:
  /// How long the states of a node looked at stand for those of its text runs: no longer than one
  /// call may wait, so that they are never older than the looks a reader holds for one read.
  static constexpr double recentStatesSeconds = 1.0;

  Inspection(Connections& connections, NodeMemory& memory, PageSettling& settling, PageVisibility& visibility)
      : connections_(connections), memory_(memory), settling_(settling), visibility_(visibility) {}

  /// The looks in the order given, under one call's deadline; an element whose states cannot be
  /// read has the role `none`.
  std::vector<ElementInfo> inspect(std::span<const Element> elements);

 private:
  void placePagesByTheirText(std::span<const Element> elements, const std::vector<std::size_t>& pages,
                             std::vector<ElementInfo>& infos, Deadline limit);
  void fillDocumentFrames(std::span<const Element> elements, const std::vector<std::size_t>& documents,
                          std::vector<ElementInfo>& infos, Deadline limit);

  void rememberStates(const Element& element, const StateSet& states);

  /// The states alone, not the answer that brought them: a read looks at thousands of nodes a
  /// second, and their answers would stay in memory after the read.
  struct RecentStates {
    StateSet states;
    Deadline until;
  };

  Connections& connections_;
  NodeMemory& memory_;
  PageSettling& settling_;
  PageVisibility& visibility_;
  std::unordered_map<Element, RecentStates> recentStates_;
};

}  // namespace tessaryn::desktop::atspi
