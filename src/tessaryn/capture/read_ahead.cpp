#include "tessaryn/capture/read_ahead.hpp"

#include <algorithm>
#include <span>
#include <utility>

#include "tessaryn/activity/policy/browser_content_policy.hpp"
#include "tessaryn/platform/desktop/listed_order.hpp"

namespace tessaryn {

using ActivityTextReader::Node;
using ActivityTextReader::NodeInspection;

namespace {

// The nodes fetched ahead of the walk from one page of children, at most.
constexpr std::size_t maximumFetchedAhead = 8192;

// The text of a node that the walk will read: one that has a place, since text without one is
// not read.
bool readsText(const NodeInspection& look) { return look.bounds && look.info.isReadableText(); }

// The elements as nodes that share everything else with `shared`, appended to `nodes`. The list
// grows as vectors do, by doubling: a level gathers the children of many containers in turn, and
// growing it to the exact size for each would move the whole level each time.
void appendNodes(std::vector<Node>& nodes, const Node& shared, std::span<const desktop::Element> elements) {
  for (const auto& element : elements) {
    Node node = shared;
    node.element = element;
    nodes.push_back(std::move(node));
  }
}

}  // namespace

// A node met on the way down, with the first look at it.
struct ActivityReadAhead::Looked {
  Node node;
  NodeInspection look;
};

ActivityReadAhead::ActivityReadAhead(ActivityElementAccess& access, const Looks& looks, std::string bundleID,
                                     desktop::ToolkitFacts toolkit, const ActivityReadBudget& budget)
    : access_(access), looks_(looks), bundleID_(std::move(bundleID)), toolkit_(toolkit), budget_(budget) {}

// Whether the scan will leave the child out on its first look, as the read's inspection decides.
bool ActivityReadAhead::isLeftOut(const Node& child, const NodeInspection& look) const {
  if (look.info.isExcluded()) return true;
  if (ActivityBrowserContentPolicy::isBrowserChrome(bundleID_, look.info.role, child.insidePage)) return true;
  return look.bounds && !desktop::intersection(*look.bounds, child.clip);
}

// Whether the walk has an inspection of the element, its own or one fetched ahead.
bool ActivityReadAhead::isInspected(const desktop::Element& element) const {
  return looks_.contains(element) || access_.holdsInspection(element);
}

// Every page of the containers' children, as the walk will ask for them: the whole child list of
// each container, in one batch for all of them. Answers the children, in order.
std::vector<Node> ActivityReadAhead::fetchChildrenOf(const std::vector<Looked>& containers) {
  if (containers.empty() || !mayFetch()) return {};
  std::vector<desktop::Element> parents;
  std::vector<Node> shared;
  std::vector<desktop::Rect> clips;
  parents.reserve(containers.size());
  shared.reserve(containers.size());
  clips.reserve(containers.size());
  for (const auto& container : containers) {
    parents.push_back(container.node.element);
    shared.push_back(ActivityTextReader::childTemplate(container.node, container.look));
    clips.push_back(shared.back().clip);
  }
  const auto lists = access_.childLists(parents, clips);
  std::vector<Node> next;
  for (std::size_t index = 0; index < containers.size(); ++index) {
    const auto& list = *lists[index];
    if (!list.elements) continue;
    shared[index].declaredVisible = list.visibleOnly;
    appendNodes(next, shared[index], *list.elements);
  }
  return next;
}

// One level of the nodes ahead of the walk: their inspections in one batch, then the visible
// texts of those that are read, and the whole values of those without one, in two more, and the
// children of the others. Answers the children, the next level.
std::vector<Node> ActivityReadAhead::fetchLevel(const std::vector<Node>& level) {
  std::vector<desktop::Element> elements;
  elements.reserve(level.size());
  for (const auto& node : level) elements.push_back(node.element);
  const auto infos = access_.fetchInspections(elements);
  std::vector<desktop::Element> texts;
  std::vector<desktop::Rect> clips;
  std::vector<std::optional<desktop::Rect>> frames;
  std::vector<Looked> containers;
  for (std::size_t index = 0; index < level.size(); ++index) {
    const Node& node = level[index];
    NodeInspection look = ActivityTextReader::inspection(node.element, infos[index]);
    if (isLeftOut(node, look)) continue;
    if (readsText(look)) {
      texts.push_back(node.element);
      clips.push_back(node.clip);
      frames.push_back(look.bounds);
    }
    if (!node.element.isTextRun()) containers.push_back({node, std::move(look)});
  }
  // The whole value stands in only for a text whose application reports no visible range.
  const auto unreported = access_.fetchVisibleTexts(texts, clips, frames);
  access_.fetchValues(unreported);
  return fetchChildrenOf(containers);
}

// A few batches per level of the tree instead of a few round trips per node.
void ActivityReadAhead::fetchAhead(const std::vector<Node>& children) {
  std::vector<Node> level = children;
  std::size_t fetched = 0;
  while (fetched < maximumFetchedAhead && mayFetch()) {
    std::erase_if(level, [&](const Node& node) { return isInspected(node.element); });
    if (level.empty()) return;
    if (level.size() > maximumFetchedAhead - fetched) level.resize(maximumFetchedAhead - fetched);
    fetched += level.size();
    level = fetchLevel(level);
  }
}

// Where a child lies, from its look: the one the walk has taken, else the one fetched ahead.
std::optional<desktop::Rect> ActivityReadAhead::frameOf(const Node& child) const {
  if (const auto found = looks_.find(child.element); found != looks_.end()) return found->second.bounds;
  return access_.heldFrame(child.element);
}

// Whether a whole child list stands on screen last one first. The list is looked at a page at a
// time in the order listed, each page fetched ahead as the walk would fetch it, and the look ends
// at the first child that stands in order: a list in order costs no more than its first page, and
// only a list that runs backwards is looked at whole. A page without a single placed child also
// ends the look while nothing yet says the list runs backwards, so that a long list whose toolkit
// gives no places is not fetched whole before its first page. A child the walk's time left no
// look at keeps the list as listed.
bool ActivityReadAhead::standsLastOneFirst(const Node& shared, const std::vector<desktop::Element>& list,
                                           std::size_t pageSize) {
  desktop::ListedOrder order;
  for (std::size_t first = 0; first < list.size(); first += pageSize) {
    std::vector<Node> page;
    appendNodes(page, shared, std::span(list).subspan(first, std::min(pageSize, list.size() - first)));
    fetchAhead(page);
    const std::size_t placedBefore = order.placed();
    for (const auto& child : page) {
      if (!isInspected(child.element)) return false;
      order.take(frameOf(child));
      if (order.hasChildInOrder()) return false;
    }
    if (!order.runsBackward() && order.placed() == placedBefore) return false;
  }
  return order.runsBackward();
}

// The order is decided once per read on the container's whole child list, and every page is then
// served from the list in its reading order.
void ActivityReadAhead::putInReadingOrder(const Node& parent, const NodeInspection& look, std::int64_t pageSize) {
  if (!toolkit_.mayListChildrenBackward) return;
  // The children of a web area or a document lie in the page too, as its own children do.
  const Node shared = ActivityTextReader::childTemplate(parent, look);
  if (shared.insidePage || !orderedContainers_.insert(parent.element).second) return;
  const auto& list = *access_.childLists(std::span(&parent.element, 1), std::span(&shared.clip, 1)).front();
  if (!list.elements || list.elements->size() < 2) return;
  const auto size = static_cast<std::size_t>(std::max<std::int64_t>(pageSize, 1));
  if (standsLastOneFirst(shared, *list.elements, size)) access_.reverseChildren(parent.element);
}

}  // namespace tessaryn
