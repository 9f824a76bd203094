#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "tessaryn/activity/policy/content_region_policy.hpp"
#include "tessaryn/activity/policy/text_node_info.hpp"
#include "tessaryn/activity/scan/scan_safeguards.hpp"
#include "tessaryn/activity/scan/scan_tally.hpp"
#include "tessaryn/activity/scan/text_children.hpp"
#include "tessaryn/activity/scan/text_sample.hpp"
#include "tessaryn/foundation/core/deadline.hpp"

namespace tessaryn {

/// What `readText` found of a node's text: the text; or, for a text too large for the evidence the
/// walk may still keep, which is therefore never fetched, only how many characters it holds; or,
/// for a text that the tree holds but that could not be read, that it could not, with how many
/// characters it holds where that is known (0 where it is not).
struct ActivityReadText {
  // Converts from the text alone, as most trees answer.
  ActivityReadText(std::optional<std::string> text = std::nullopt)  // NOLINT(google-explicit-constructor)
      : text(std::move(text)) {}
  static ActivityReadText unfetched(std::int64_t characters) {
    ActivityReadText read;
    read.unfetchedCharacters = characters;
    return read;
  }
  static ActivityReadText unreadable(std::int64_t characters) {
    ActivityReadText read;
    read.readFailed = true;
    read.unreadableCharacters = characters;
    return read;
  }

  std::optional<std::string> text;
  /// Characters of the node's text past those that `text` holds, which the read left out.
  std::int64_t omittedCharacters = 0;
  std::int64_t unfetchedCharacters = 0;
  /// The text could not be read (see `unreadable`).
  bool readFailed = false;
  std::int64_t unreadableCharacters = 0;
};

/// How a visible-text scan reaches its tree. The scan calls them only from inside, in its own
/// order: `inspect` once per visited node, `readText` at most once per node, `childPage` once per
/// page, and the three sources before every step.
template <class Node, class Identity>
struct ActivityScanCallbacks {
  /// Two nodes with equal identity are the same node, met again through another parent or a cycle.
  std::function<Identity(const Node&)> identity;
  std::function<ActivityTextNodeInfo(const Node&)> inspect;
  /// At most `pageSize` children from `offset` on.
  std::function<ActivityTextChildrenPage<Node>(const Node&, std::int64_t offset, std::int64_t pageSize)> childPage;
  /// The node's visible text; nothing when it has none or it cannot be read.
  std::function<ActivityReadText(const Node&)> readText;
  /// The process's resident memory in bytes; nothing when unknown, which disables the growth test.
  std::function<std::optional<std::int64_t>()> residentMemory = [] { return std::optional<std::int64_t>(); };
  /// True when the capture must stop at once.
  std::function<bool()> isCancelled = [] { return false; };
  /// Seconds on the monotonic clock.
  std::function<double()> uptime = monotonicSeconds;
};

/// Where a scan counts its time and the growth of memory from: the uptime and the resident memory
/// (nothing when unknown) when its budget began. A caller whose budget began before the walk hands
/// its own, so that the walk ends with whatever else spends that budget.
struct ActivityScanOrigin {
  double uptime = 0;
  std::optional<std::int64_t> residentMemory;
};

namespace ActivityTextCollector {

/// Walks a tree from `root` depth first, in the tree's own child order and fetching children one
/// page at a time, within the budget of `safeguards`, whose time and memory growth count from
/// `origin`, else from the walk's own start. It reads static text and verified read-only text
/// areas, never opens hidden, protected, editable or input subtrees, and visits a node met again
/// only once. It never throws: every budget it meets ends the walk and is recorded as a coverage
/// gap, and the sample then carries what was gathered and is marked incomplete.
template <class Node, class Identity>
ActivityTextSample scan(const Node& root, const ActivityScanSafeguards& safeguards,
                        const ActivityScanCallbacks<Node, Identity>& callbacks,
                        const std::optional<ActivityScanOrigin>& origin = std::nullopt);

}  // namespace ActivityTextCollector

// ---------------------------------------------------------------------------------------------

namespace visible_text_scan {

/// A node still to be visited, or the page of a visited node's children from `offset` on; each
/// carries the region that applies to it.
template <class Node>
struct Work {
  Node node;
  ActivityContentRegion region;
  std::optional<std::int64_t> pageOffset;  ///< Present for a page.
};

template <class Node, class Identity>
class Walk {
 public:
  Walk(const ActivityScanSafeguards& safeguards, const ActivityScanCallbacks<Node, Identity>& callbacks,
       const std::optional<ActivityScanOrigin>& origin)
      : safeguards_(safeguards), callbacks_(callbacks), tally_(startTally(callbacks, origin)) {}

  ActivityTextSample run(const Node& root) && {
    stack_.push_back({root, ActivityContentRegion::unknown, std::nullopt});
    while (!stack_.empty()) {
      Work<Node> work = std::move(stack_.back());
      stack_.pop_back();
      if (!withinBudgets()) break;
      const bool goesOn = work.pageOffset ? visitPage(work, *work.pageOffset) : visitNode(work);
      if (!goesOn) break;
    }
    // What is still on the stack is dropped unvisited; the gap that stopped the walk says so. The
    // last memory sample is taken before the clock is read for the elapsed time.
    const std::optional<std::int64_t> resident = callbacks_.residentMemory();
    const double end = callbacks_.uptime();
    return std::move(tally_).finish(end, resident);
  }

 private:
  // The clock is read before the memory baseline.
  static ActivityScanTally startTally(const ActivityScanCallbacks<Node, Identity>& callbacks,
                                      const std::optional<ActivityScanOrigin>& origin) {
    if (origin) return ActivityScanTally(origin->uptime, origin->residentMemory);
    const double start = callbacks.uptime();
    return ActivityScanTally(start, callbacks.residentMemory());
  }

  // Memory, cancellation and time are tested before every item, so a stop comes within one
  // callback of its limit.
  bool withinBudgets() {
    if (!tally_.withinResidentGrowth(callbacks_.residentMemory(), safeguards_.maximumResidentGrowth)) return false;
    if (callbacks_.isCancelled()) {
      tally_.recordGap(ActivityCaptureGap::cancelled);
      return false;
    }
    if (callbacks_.uptime() - tally_.start() >= safeguards_.seconds) {
      tally_.recordGap(ActivityCaptureGap::watchdog);
      return false;
    }
    return true;
  }

  bool visitNode(const Work<Node>& work) {
    if (!visited_.insert(callbacks_.identity(work.node)).second) {
      tally_.countDuplicate();
      return true;
    }
    if (tally_.visitedNodes() >= safeguards_.maximumNodes) {
      tally_.recordGap(ActivityCaptureGap::nodeSafeguard);
      return false;
    }
    const ActivityTextNodeInfo info = callbacks_.inspect(work.node);
    // An excluded node costs one inspection: its children are never asked for.
    if (info.isExcluded()) {
      tally_.countExcluded();
      return true;
    }
    tally_.countVisited();
    const ActivityContentRegion region = ActivityContentRegionPolicy::effectiveRegion(work.region, info.region);
    if (info.isReadableText() && !readText(work.node, info, region)) return false;
    stack_.push_back({work.node, region, 0});
    return true;
  }

  bool readText(const Node& node, const ActivityTextNodeInfo& info, ActivityContentRegion region) {
    tally_.countTextCandidate();
    ActivityReadText read = callbacks_.readText(node);
    if (read.unfetchedCharacters > 0) return tally_.omitText(read.unfetchedCharacters);
    if (read.readFailed) return tally_.omitUnreadableText(read.unreadableCharacters);
    if (read.omittedCharacters > 0) tally_.omitRest(read.omittedCharacters);
    if (!read.text || read.text->empty()) return true;
    return tally_.keepText(std::move(*read.text), info, region, safeguards_.maximumEvidenceBytes);
  }

  // The next page goes on the stack below this page's children, so it is fetched only after all
  // of their subtrees: the stack holds at most one page of siblings per level.
  bool visitPage(const Work<Node>& work, std::int64_t offset) {
    const std::int64_t pageSize = std::max<std::int64_t>(1, safeguards_.childPageSize);
    ActivityTextChildrenPage<Node> page = callbacks_.childPage(work.node, offset, pageSize);
    tally_.countChildPage();
    if (page.failed) tally_.recordGap(ActivityCaptureGap::unreadableChildren);
    if (page.nextOffset) {
      if (offset < *page.nextOffset) {
        stack_.push_back({work.node, work.region, page.nextOffset});
      } else {
        tally_.recordGap(ActivityCaptureGap::unreadableChildren);
      }
    }
    for (auto child = page.nodes.rbegin(); child != page.nodes.rend(); ++child) {
      stack_.push_back({std::move(*child), work.region, std::nullopt});
    }
    return true;
  }

  const ActivityScanSafeguards& safeguards_;
  const ActivityScanCallbacks<Node, Identity>& callbacks_;
  ActivityScanTally tally_;
  std::vector<Work<Node>> stack_;
  std::unordered_set<Identity> visited_;
};

}  // namespace visible_text_scan

template <class Node, class Identity>
ActivityTextSample ActivityTextCollector::scan(const Node& root, const ActivityScanSafeguards& safeguards,
                                               const ActivityScanCallbacks<Node, Identity>& callbacks,
                                               const std::optional<ActivityScanOrigin>& origin) {
  return visible_text_scan::Walk<Node, Identity>(safeguards, callbacks, origin).run(root);
}

}  // namespace tessaryn
