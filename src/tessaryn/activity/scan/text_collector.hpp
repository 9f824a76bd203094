#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <queue>
#include <string>
#include <vector>

#include "tessaryn/activity/policy/content_region_policy.hpp"
#include "tessaryn/activity/policy/text_node_info.hpp"
#include "tessaryn/activity/scan/text_children.hpp"
#include "tessaryn/activity/scan/text_collection.hpp"
#include "tessaryn/activity/scan/text_sample.hpp"
#include "tessaryn/foundation/core/deadline.hpp"

namespace tessaryn {

/// How the text collector reaches its tree. Each is called only from inside the collector:
/// `inspect` once per inspected node, `children` once per expanded node, `readText` at most once
/// per text candidate. The deadlines handed over are uptime values the callback may use to bound
/// its own work.
template <class Node>
struct ActivityCollectCallbacks {
  std::function<ActivityTextNodeInfo(const Node&, double deadline)> inspect;
  std::function<ActivityTextChildren<Node>(const Node&)> children;
  std::function<std::optional<std::string>(const Node&, double deadline)> readText;
  /// Seconds on the monotonic clock, read before every inspection and every read.
  std::function<double()> uptime = monotonicSeconds;
};

namespace ActivityTextCollector {

/// The share of the time budget the walk may take; the rest is left for reading.
inline constexpr double walkShareOfTime = 0.65;

/// The core library's second walk, for the programs that use it: the recorder reads its windows
/// with the visible-text scan (`scan`, visible_text_scan.hpp) and never calls this one, and
/// neither walk calls the other.
///
/// Gathers the visible text of a tree within a node budget, a time budget and a character budget,
/// best first: main content before unclassified nodes before navigation. It reads within a
/// deadline that leaves room for reading, then keeps what fits `maximumCharacters`, preferring
/// body-like text and keeping the first and the last passages of long content. It never throws;
/// whatever a budget leaves out or shortens marks the sample incomplete. `maximumCharacters` is
/// within 0 and the largest integer divided by 12.
template <class Node>
ActivityTextSample collect(const Node& root, std::int64_t maximumNodes, std::int64_t maximumCharacters, double seconds,
                           const ActivityCollectCallbacks<Node>& callbacks);

}  // namespace ActivityTextCollector

// ---------------------------------------------------------------------------------------------

namespace text_collector {

template <class Node>
struct WorkItem {
  Node node;
  ActivityTextNodeInfo info;
  ActivityContentRegion region;
  std::int64_t visitOrder;
};

// Higher regions first, then the order in which nodes were first inspected.
template <class Node>
struct LaterInWork {
  bool operator()(const WorkItem<Node>& a, const WorkItem<Node>& b) const {
    if (a.region != b.region) return static_cast<int>(a.region) < static_cast<int>(b.region);
    return a.visitOrder > b.visitOrder;
  }
};

template <class Node>
class Collector {
 public:
  Collector(std::int64_t maximumNodes, std::int64_t maximumCharacters, double seconds,
            const ActivityCollectCallbacks<Node>& callbacks)
      : maximumNodes_(maximumNodes),
        callbacks_(callbacks),
        start_(callbacks.uptime()),
        walkDeadline_(start_ + ActivityTextCollector::walkShareOfTime * seconds),
        readDeadline_(start_ + seconds),
        collection_(maximumCharacters) {}

  ActivityTextSample run(const Node& root) && {
    walk(root);
    const bool truncated = walkIncomplete_;
    read();
    return std::move(collection_).finish(inspected_, excluded_, walkIncomplete_, truncated || walkIncomplete_);
  }

 private:
  void walk(const Node& root) {
    visit(root, ActivityContentRegion::unknown);
    while (!work_.empty() && callbacks_.uptime() < walkDeadline_) {
      WorkItem<Node> item = work_.top();
      work_.pop();
      expand(item);
    }
    if (!work_.empty()) walkIncomplete_ = true;
  }

  void visit(const Node& node, ActivityContentRegion parentRegion) {
    if (inspected_ >= maximumNodes_ || !(callbacks_.uptime() < walkDeadline_)) {
      walkIncomplete_ = true;
      return;
    }
    ActivityTextNodeInfo info = callbacks_.inspect(node, walkDeadline_);
    ++inspected_;
    if (info.isExcluded()) {
      ++excluded_;
      return;
    }
    const ActivityContentRegion region = ActivityContentRegionPolicy::effectiveRegion(parentRegion, info.region);
    work_.push({node, std::move(info), region, inspected_});
  }

  // A text node's children are never asked for.
  void expand(const WorkItem<Node>& item) {
    if (item.info.isReadableText()) {
      candidates_.push_back(item.node);
      collection_.addCandidate({.region = item.region,
                                .visitOrder = item.visitOrder,
                                .viewportPosition = item.info.viewportPosition,
                                .bounds = item.info.bounds});
      return;
    }
    ActivityTextChildren<Node> children = callbacks_.children(item.node);
    if (children.incomplete) walkIncomplete_ = true;
    for (const Node& child : children.nodes) visit(child, item.region);
  }

  void read() {
    for (std::size_t index : collection_.readingOrder()) {
      if (!(callbacks_.uptime() < readDeadline_) || collection_.isReadRoomUsed()) {
        walkIncomplete_ = true;
        return;
      }
      std::optional<std::string> text = callbacks_.readText(candidates_[index], readDeadline_);
      if (text) collection_.takeText(index, *text);
    }
  }

  std::int64_t maximumNodes_;
  const ActivityCollectCallbacks<Node>& callbacks_;
  double start_;
  double walkDeadline_;
  double readDeadline_;
  ActivityTextCollection collection_;
  std::priority_queue<WorkItem<Node>, std::vector<WorkItem<Node>>, LaterInWork<Node>> work_;
  std::vector<Node> candidates_;
  std::int64_t inspected_ = 0;
  std::int64_t excluded_ = 0;
  bool walkIncomplete_ = false;
};

}  // namespace text_collector

template <class Node>
ActivityTextSample ActivityTextCollector::collect(const Node& root, std::int64_t maximumNodes,
                                                  std::int64_t maximumCharacters, double seconds,
                                                  const ActivityCollectCallbacks<Node>& callbacks) {
  return text_collector::Collector<Node>(maximumNodes, maximumCharacters, seconds, callbacks).run(root);
}

}  // namespace tessaryn
