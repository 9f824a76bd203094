#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tessaryn/foundation/core/deadline.hpp"
#include "tessaryn/foundation/core/forgetful_memory.hpp"
#include "tessaryn/platform/desktop/element.hpp"
#include "tessaryn/platform/desktop/geometry.hpp"
#include "tessaryn/platform/desktop/linux/atspi/connections.hpp"
#include "tessaryn/platform/desktop/linux/atspi/node_memory.hpp"

namespace tessaryn::desktop::atspi {

/// The rows of a long table of a toolkit that lie in view, found by a search over its rows instead
/// of a look at every row (see table_rows.cpp).
class TableRows {
 public:
  TableRows(Connections& connections, NodeMemory& memory) : connections_(connections), memory_(memory) {}

  /// The table's headers and the cells of its rows in view of `visibleArea`, in the tree's order.
  /// Nothing for an element that is not such a table or whose answers do not fit the search, and
  /// every child must then be looked at.
  std::optional<std::vector<Element>> childrenInView(const Element& element, const Rect& visibleArea);

 private:
  static constexpr double searchPauseSeconds = 60;

  bool searchesPaused(const std::string& busName);

  Connections& connections_;
  NodeMemory& memory_;
  /// By bus name: until when the tables of an application that let a search for their rows in view
  /// run out of time are looked at child by child.
  ForgetfulMap<std::string, Deadline> searchesPausedUntil_{maximumRememberedNodes};
};

}  // namespace tessaryn::desktop::atspi
