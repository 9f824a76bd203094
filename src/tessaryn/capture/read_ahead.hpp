#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "tessaryn/capture/element_access.hpp"
#include "tessaryn/platform/desktop/toolkit_facts.hpp"

namespace tessaryn {

/// What one read asks of the desktop ahead of its walk, and the order in which it serves each
/// container's children. Part of one read (`ActivityWindowRead`), which owns it.
///
/// When a page of children arrives, everything the walk will next ask about their subtrees (their
/// inspections, the text of those that show whole, every page of their children) is fetched level
/// by level, a few batches per level, and left in the read's `ActivityElementAccess` to be handed
/// out once. A container whose toolkit may list its children last one first
/// (`desktop::ToolkitFacts`) has its whole child list judged once, and is served in the order its
/// children stand on screen.
class ActivityReadAhead {
 public:
  /// The read's own looks at elements, one per element (see `ActivityWindowRead`).
  using Looks = std::unordered_map<desktop::Element, ActivityTextReader::NodeInspection>;

  ActivityReadAhead(ActivityElementAccess& access, const Looks& looks, std::string bundleID,
                    desktop::ToolkitFacts toolkit, std::function<double()> uptime);

  /// Fetching ahead stops at this uptime, the end of the walk's time budget: the walk checks its
  /// budget only between its steps, and one step must not fetch far past it.
  void stopAt(double uptime) { fetchAheadUntil_ = uptime; }
  /// Fetching ahead also stops once `residentMemory` has grown by more than `maximumGrowth` since
  /// this call: one step of the walk may fetch many levels, and the answers of each level take
  /// memory that the walk's own check between its steps would see only after all of them.
  void stopAtGrowth(std::function<std::optional<std::int64_t>()> residentMemory, std::int64_t maximumGrowth);

  /// Puts the children of `parent` in reading order, once per read, when its toolkit may list them
  /// last one first; `look` is the read's look at `parent`. The children of a web page keep the
  /// page's own order.
  void putInReadingOrder(const ActivityTextReader::Node& parent, const ActivityTextReader::NodeInspection& look,
                         std::int64_t pageSize);
  /// Everything the walk will ask about the subtrees below a page of children, fetched ahead level
  /// by level. Nodes already looked at or fetched are not fetched again.
  void fetchAhead(const std::vector<ActivityTextReader::Node>& children);

 private:
  struct Looked;

  bool isLeftOut(const ActivityTextReader::Node& child, const ActivityTextReader::NodeInspection& look) const;
  bool hasTimeLeft() const { return uptime_() < fetchAheadUntil_; }
  bool isWithinGrowth() const;
  bool mayFetch() const { return hasTimeLeft() && isWithinGrowth(); }
  bool isInspected(const desktop::Element& element) const;
  std::optional<desktop::Rect> frameOf(const ActivityTextReader::Node& child) const;
  std::vector<ActivityTextReader::Node> fetchChildrenOf(const std::vector<Looked>& containers);
  std::vector<ActivityTextReader::Node> fetchLevel(const std::vector<ActivityTextReader::Node>& level);
  bool standsLastOneFirst(const ActivityTextReader::Node& shared, const std::vector<desktop::Element>& list,
                          std::size_t pageSize);

  ActivityElementAccess& access_;
  const Looks& looks_;
  std::string bundleID_;
  desktop::ToolkitFacts toolkit_;
  std::function<double()> uptime_;
  double fetchAheadUntil_ = std::numeric_limits<double>::infinity();
  std::function<std::optional<std::int64_t>()> residentMemory_;
  std::optional<std::int64_t> residentBaseline_;
  std::int64_t maximumGrowth_ = 0;
  /// Containers whose children have been put in reading order, once per read.
  std::unordered_set<desktop::Element> orderedContainers_;
};

}  // namespace tessaryn
