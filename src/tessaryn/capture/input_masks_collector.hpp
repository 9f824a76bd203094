#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "tessaryn/activity/blocks/input_mask_failure.hpp"
#include "tessaryn/activity/policy/text_node_info.hpp"
#include "tessaryn/activity/scan/text_children.hpp"
#include "tessaryn/foundation/core/deadline.hpp"

namespace tessaryn {

/// The input fields of a window that must be painted over before its image is read: either every
/// one of them (`masks`), or a `failure` that says why they could not all be found. Never both.
template <class Mask>
struct ActivityInputMaskResult {
  std::optional<std::vector<Mask>> masks{};
  std::optional<ActivityInputMaskFailure> failure{};
  std::int64_t visited = 0;  ///< Nodes the walk looked at.

  bool operator==(const ActivityInputMaskResult&) const = default;
};

/// How the input-mask walk reaches its tree.
template <class Node>
struct ActivityInputMaskCallbacks {
  std::function<ActivityTextNodeInfo(const Node&)> inspect;
  std::function<ActivityTextChildren<Node>(const Node&)> children;
  /// Whether the node's place on screen is known.
  std::function<bool(const Node&)> hasBounds;
  /// Whether the node lies wholly outside the area the image shows.
  std::function<bool(const Node&)> isOutsideClip;
  /// Seconds on the monotonic clock.
  std::function<double()> uptime = monotonicSeconds;
};

namespace ActivityInputMaskCollector {

/// Walks the tree below `root` within `nodeBudget` nodes and `seconds`, and selects every node
/// that takes or holds what the user types: editable, protected and secure nodes and the input
/// roles (fields, search fields, combo boxes and text areas not known to be read-only). A selected
/// node is masked whole, so its subtree is not entered; hidden nodes and those outside the image
/// are passed over with their subtrees. It fails closed: a node whose role cannot be read, a
/// selected node without a place, children that cannot all be read, an empty tree or a spent
/// budget end the walk with a failure and no masks, since a field could otherwise stay unmasked.
template <class Node>
ActivityInputMaskResult<Node> collect(const Node& root, std::int64_t nodeBudget,
                                      const ActivityInputMaskCallbacks<Node>& callbacks, double seconds);

/// Whether a node is one the walk masks.
bool isMaskedInput(const ActivityTextNodeInfo& info);

}  // namespace ActivityInputMaskCollector

// ---------------------------------------------------------------------------------------------

namespace input_mask_walk {

template <class Node>
ActivityInputMaskResult<Node> failure(ActivityInputMaskFailure failure, std::int64_t visited) {
  return {.masks = std::nullopt, .failure = failure, .visited = visited};
}

}  // namespace input_mask_walk

template <class Node>
ActivityInputMaskResult<Node> ActivityInputMaskCollector::collect(const Node& root, std::int64_t nodeBudget,
                                                                  const ActivityInputMaskCallbacks<Node>& callbacks,
                                                                  double seconds) {
  using Failure = ActivityInputMaskFailure;
  using input_mask_walk::failure;
  const double start = callbacks.uptime();
  std::int64_t visited = 0;
  std::vector<Node> masks;
  std::vector<Node> stack{root};
  while (!stack.empty()) {
    if (visited >= nodeBudget) return failure<Node>(Failure::nodeBudget, visited);
    if (callbacks.uptime() - start >= seconds) return failure<Node>(Failure::timeBudget, visited);
    const Node node = std::move(stack.back());
    stack.pop_back();
    const bool isRoot = visited == 0;
    const ActivityTextNodeInfo info = callbacks.inspect(node);
    ++visited;
    if (info.role == ActivityRole::none) return failure<Node>(Failure::unknownRole, visited);
    if (!isRoot && (info.hidden || callbacks.isOutsideClip(node))) continue;
    if (isMaskedInput(info)) {
      if (!callbacks.hasBounds(node)) return failure<Node>(Failure::missingBounds, visited);
      masks.push_back(node);
      continue;
    }
    ActivityTextChildren<Node> children = callbacks.children(node);
    if (children.incomplete) return failure<Node>(Failure::incompleteChildren, visited);
    if (isRoot && children.nodes.empty()) return failure<Node>(Failure::emptyTree, visited);
    for (auto child = children.nodes.rbegin(); child != children.nodes.rend(); ++child) {
      stack.push_back(std::move(*child));
    }
  }
  return {.masks = std::move(masks), .failure = std::nullopt, .visited = visited};
}

}  // namespace tessaryn
