#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "tessaryn/capture/element_access.hpp"
#include "tessaryn/capture/read_budget.hpp"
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
///
/// Fetching ahead stops once the read's budget is spent, its time or its growth of memory: the walk
/// checks its budget only between its steps, and one step may fetch many levels, whose answers
/// each take time and memory that the walk would see only after all of them.
class ActivityReadAhead {
 public:
  /// The read's own looks at elements, one per element (see `ActivityWindowRead`).
  using Looks = std::unordered_map<desktop::Element, ActivityTextReader::NodeInspection>;

  ActivityReadAhead(ActivityElementAccess& access, const Looks& looks, std::string bundleID,
                    desktop::ToolkitFacts toolkit, const ActivityReadBudget& budget);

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
  bool mayFetch() const { return budget_.hasTimeLeft() && budget_.isWithinGrowth(); }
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
  const ActivityReadBudget& budget_;
  /// Containers whose children have been put in reading order, once per read.
  std::unordered_set<desktop::Element> orderedContainers_;
};

}  // namespace tessaryn
