#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace tessaryn {

/// One page of a node's children, as a paged walk asks for them.
template <class Node>
struct ActivityTextChildrenPage {
  std::vector<Node> nodes;  ///< In the tree's own order.
  /// Where the next page starts; nothing when the node has no further children.
  std::optional<std::int64_t> nextOffset;
  bool failed = false;  ///< The children could not be read, or only in part.

  bool operator==(const ActivityTextChildrenPage&) const = default;
};

/// All of a node's children, as the collector asks for them.
template <class Node>
struct ActivityTextChildren {
  std::vector<Node> nodes;  ///< In the tree's own order.
  bool incomplete = false;  ///< Some children could not be read.

  bool operator==(const ActivityTextChildren&) const = default;
};

}  // namespace tessaryn
