#include "tessaryn/capture/element_access.hpp"

#include <algorithm>
#include <array>

#include "tessaryn/activity/policy/browser_content_policy.hpp"
#include "tessaryn/activity/policy/capture_policy.hpp"
#include "tessaryn/activity/policy/content_region_policy.hpp"

namespace tessaryn {

using desktop::Element;

// --- Answers fetched ahead ---

std::size_t ActivityElementAccess::PageKeyHash::operator()(const PageKey& key) const noexcept {
  std::size_t hash = std::hash<Element>{}(key.element);
  hash = hash * 31 + std::hash<int>{}(key.offset);
  return hash * 31 + std::hash<int>{}(key.limit);
}

desktop::ElementInfo ActivityElementAccess::inspect(const Element& element) {
  if (auto found = inspections_.extract(element)) return found.mapped();
  return desktop_.inspect(element);
}

std::optional<std::vector<Element>> ActivityElementAccess::children(const Element& element, int offset, int limit) {
  if (auto found = pages_.extract(PageKey{element, offset, limit})) return std::move(found.mapped());
  return desktop_.children(element, offset, limit);
}

std::optional<std::string> ActivityElementAccess::value(const Element& element) {
  if (auto found = values_.extract(element)) return std::move(found.mapped());
  return desktop_.string(element, desktop::StringAttribute::value);
}

std::vector<desktop::ElementInfo> ActivityElementAccess::fetchInspections(std::span<const Element> elements) {
  if (elements.empty()) return {};
  auto infos = desktop_.inspect(elements);
  infos.resize(elements.size());
  for (std::size_t index = 0; index < elements.size(); ++index)
    inspections_.insert_or_assign(elements[index], infos[index]);
  return infos;
}

void ActivityElementAccess::fetchValues(std::span<const Element> elements) {
  if (elements.empty()) return;
  auto values = desktop_.strings(elements, desktop::StringAttribute::value);
  for (std::size_t index = 0; index < elements.size() && index < values.size(); ++index) {
    values_.insert_or_assign(elements[index], std::move(values[index]));
  }
}

std::vector<std::optional<std::vector<Element>>> ActivityElementAccess::fetchChildren(std::span<const Element> elements,
                                                                                      int offset, int limit) {
  if (elements.empty()) return {};
  auto pages = desktop_.children(elements, offset, limit);
  pages.resize(elements.size());
  for (std::size_t index = 0; index < elements.size(); ++index) {
    pages_.insert_or_assign(PageKey{elements[index], offset, limit}, pages[index]);
  }
  return pages;
}

namespace ActivityTextReader {
namespace {

// The walk up from the focus looks at this many elements, the focused one included.
constexpr int protectedFocusElements = 12;
constexpr int webContentElements = 24;

// Roles whose children see only what lies inside them.
constexpr auto clippingRoles = std::to_array<desktop::Role>({desktop::Role::scrollArea, desktop::Role::webArea});
// Ancestors that end the search for a page.
constexpr auto ancestorStopRoles =
    std::to_array({desktop::Role::toolbar, desktop::Role::menuBar, desktop::Role::menu, desktop::Role::window});

bool isClippingRole(desktop::Role role) {
  return std::find(clippingRoles.begin(), clippingRoles.end(), role) != clippingRoles.end();
}

bool isAncestorStop(desktop::Role role) {
  return std::find(ancestorStopRoles.begin(), ancestorStopRoles.end(), role) != ancestorStopRoles.end();
}

// A secret in the focus: protected content or a secure field. An element that could not be read
// is no sign of one by itself; the walk goes on to its parent.
bool holdsSecret(const ActivityTextNodeInfo& info) {
  if (info.protected_) return true;
  return info.role != desktop::Role::none && ActivityCapturePolicy::isSecureField(info.role, info.subrole);
}

// The part of `clip` inside `frame`; an empty rectangle, which meets nothing, when they do not meet.
desktop::Rect narrowed(const desktop::Rect& clip, const desktop::Rect& frame) {
  return desktop::intersection(clip, frame).value_or(desktop::Rect{clip.x, clip.y, 0, 0});
}

}  // namespace

ActivityTextNodeInfo nodeInfo(const desktop::ElementInfo& info) {
  ActivityTextNodeInfo node;
  node.role = info.role;
  if (info.role == desktop::Role::none) return node;
  node.subrole = info.subrole;
  node.protected_ = info.protectedContent;
  node.editable = info.editable;
  node.hidden = info.hidden;
  // The desktop always knows whether an element it could read is editable.
  node.verifiedReadOnly = ActivityCapturePolicy::isVerifiedReadOnly(node.role, info.editable, info.valueSettable);
  return node;
}

NodeInspection inspection(const Element& element, const desktop::ElementInfo& info) {
  return NodeInspection{element, nodeInfo(info), info.role == desktop::Role::none ? std::nullopt : info.frame};
}

bool hasProtectedFocus(desktop::Desktop& desktop, const std::optional<Element>& focused) {
  std::optional<Element> current = focused;
  for (int looked = 0; current && looked < protectedFocusElements; ++looked) {
    const ActivityTextNodeInfo info = nodeInfo(desktop.inspect(*current));
    if (holdsSecret(info)) return true;
    if (info.role == desktop::Role::window) return false;
    current = desktop.parent(*current);
  }
  return false;
}

bool isInWebContent(desktop::Desktop& desktop, const Element& element, std::optional<double> deadline,
                    const std::function<double()>& uptime) {
  std::vector<desktop::Role> roles;
  std::optional<Element> current = element;
  for (int looked = 0; current && looked < webContentElements; ++looked) {
    if (deadline && uptime() >= *deadline) return false;
    roles.push_back(desktop.inspect(*current).role);
    if (isAncestorStop(roles.back())) return ActivityBrowserContentPolicy::isInsideWebContent(roles);
    current = desktop.parent(*current);
  }
  return false;
}

Node childTemplate(const Node& parent, const NodeInspection& inspection) {
  Node child;
  child.clip = parent.clip;
  if (isClippingRole(inspection.info.role) && inspection.bounds) child.clip = narrowed(parent.clip, *inspection.bounds);
  // The desktop offers no list of visible children, so no child is declared visible.
  child.declaredVisible = false;
  child.region = ActivityContentRegionPolicy::effectiveRegion(parent.region, inspection.info.region);
  child.insidePage = parent.insidePage || ActivityBrowserContentPolicy::isWebContentRole(inspection.info.role);
  child.documentContext = inspection.info.documentContext ? inspection.info.documentContext : parent.documentContext;
  return child;
}

ActivityTextChildrenPage<Node> childrenPage(ActivityElementAccess& access, const Node& parent, std::int64_t offset,
                                            std::int64_t pageSize, const NodeInspection& inspection) {
  ActivityTextChildrenPage<Node> page;
  if (offset < 0 || pageSize < 1 || offset > INT32_MAX || pageSize >= INT32_MAX) return page;
  const auto elements = access.children(parent.element, static_cast<int>(offset), static_cast<int>(pageSize + 1));
  if (!elements) {
    page.failed = true;
    return page;
  }
  const Node shared = childTemplate(parent, inspection);
  const auto kept = std::min<std::size_t>(elements->size(), static_cast<std::size_t>(pageSize));
  for (std::size_t index = 0; index < kept; ++index) {
    Node child = shared;
    child.element = (*elements)[index];
    page.nodes.push_back(std::move(child));
  }
  const bool moreFollow = elements->size() > kept;
  if (moreFollow) page.nextOffset = offset + static_cast<std::int64_t>(kept);
  return page;
}

}  // namespace ActivityTextReader
}  // namespace tessaryn
