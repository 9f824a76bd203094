#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tessaryn/activity/policy/text_node_info.hpp"
#include "tessaryn/activity/scan/text_children.hpp"
#include "tessaryn/activity/scan/text_collector.hpp"
#include "tessaryn/activity/scan/visible_text_scan.hpp"

namespace tessaryn::testing {

/// A small interface tree held in memory, for driving the walks over interface nodes. Nodes are
/// numbers; node 0 is the root, a group. A node may be given a second parent (or an ancestor as
/// child) to make shared nodes and cycles, and its children can be made to fail or stall.
class SyntheticTree {
 public:
  using Node = std::int64_t;

  SyntheticTree() { nodes_.push_back(entry(ActivityRole::group)); }

  static constexpr Node root = 0;

  /// A node of any role under `parent`; its info can be changed with `info`.
  Node add(Node parent, ActivityRole role, std::optional<std::string> text = std::nullopt,
           ActivityContentRegion region = ActivityContentRegion::unknown) {
    Entry node = entry(role);
    node.info.region = region;
    node.text = std::move(text);
    nodes_.push_back(std::move(node));
    const Node added = static_cast<Node>(nodes_.size() - 1);
    link(parent, added);
    return added;
  }

  Node text(Node parent, std::string text, ActivityContentRegion region = ActivityContentRegion::unknown) {
    return add(parent, ActivityRole::staticText, std::move(text), region);
  }

  Node group(Node parent, ActivityContentRegion region = ActivityContentRegion::unknown) {
    return add(parent, ActivityRole::group, std::nullopt, region);
  }

  /// Makes `child` a further child of `parent`: a shared node, or a cycle when it is an ancestor.
  void link(Node parent, Node child) { nodes_[index(parent)].children.push_back(child); }

  ActivityTextNodeInfo& info(Node node) { return nodes_[index(node)].info; }

  /// The node's pages report that they could not be read (its children are still given).
  void failChildren(Node node) { nodes_[index(node)].childrenFail = true; }
  /// The node's first page gives a next offset that does not advance.
  void stallChildren(Node node) { nodes_[index(node)].childrenStall = true; }

  std::size_t size() const { return nodes_.size(); }

  // --- The walks' callbacks ---

  ActivityTextNodeInfo inspect(Node node) const {
    ++inspections;
    return nodes_[index(node)].info;
  }

  ActivityTextChildrenPage<Node> childPage(Node node, std::int64_t offset, std::int64_t pageSize) const {
    ++pages;
    const Entry& parent = nodes_[index(node)];
    const auto count = static_cast<std::int64_t>(parent.children.size());
    const std::int64_t end = std::min(count, offset + pageSize);
    ActivityTextChildrenPage<Node> page;
    for (std::int64_t at = offset; at < end; ++at) page.nodes.push_back(parent.children[static_cast<std::size_t>(at)]);
    if (end < count) page.nextOffset = parent.childrenStall ? offset : end;
    page.failed = parent.childrenFail;
    return page;
  }

  ActivityTextChildren<Node> children(Node node) const {
    const Entry& parent = nodes_[index(node)];
    return {.nodes = parent.children, .incomplete = parent.childrenFail};
  }

  std::optional<std::string> readText(Node node) const {
    ++reads;
    return nodes_[index(node)].text;
  }

  /// The callbacks of the visible-text scan over this tree; time stands still and memory is
  /// unknown unless the test replaces them.
  ActivityScanCallbacks<Node, Node> scanCallbacks() const {
    ActivityScanCallbacks<Node, Node> callbacks;
    callbacks.identity = [](Node node) { return node; };
    callbacks.inspect = [this](Node node) { return inspect(node); };
    callbacks.childPage = [this](Node node, std::int64_t offset, std::int64_t size) {
      return childPage(node, offset, size);
    };
    callbacks.readText = [this](Node node) { return readText(node); };
    callbacks.uptime = [] { return 100.0; };
    return callbacks;
  }

  /// The callbacks of the text collector over this tree, with time standing still.
  ActivityCollectCallbacks<Node> collectCallbacks() const {
    ActivityCollectCallbacks<Node> callbacks;
    callbacks.inspect = [this](Node node, double) { return inspect(node); };
    callbacks.children = [this](Node node) { return children(node); };
    callbacks.readText = [this](Node node, double) { return readText(node); };
    callbacks.uptime = [] { return 100.0; };
    return callbacks;
  }

  mutable std::int64_t inspections = 0;
  mutable std::int64_t pages = 0;
  mutable std::int64_t reads = 0;

 private:
  struct Entry {
    ActivityTextNodeInfo info;
    std::optional<std::string> text;
    std::vector<Node> children;
    bool childrenFail = false;
    bool childrenStall = false;
  };

  static Entry entry(ActivityRole role) {
    Entry node;
    node.info.role = role;
    return node;
  }

  static std::size_t index(Node node) { return static_cast<std::size_t>(node); }

  std::vector<Entry> nodes_;
};

/// A clock for the walks that moves on by `step` seconds each time it is read.
class SteppingClock {
 public:
  explicit SteppingClock(double step, double start = 1000) : now_(start), step_(step) {}
  double operator()() {
    const double now = now_;
    now_ += step_;
    return now;
  }

 private:
  double now_;
  double step_;
};

}  // namespace tessaryn::testing
