#include "tessaryn/capture/element_access.hpp"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <iterator>

#include "tessaryn/activity/policy/browser_content_policy.hpp"
#include "tessaryn/activity/policy/capture_policy.hpp"
#include "tessaryn/activity/policy/content_region_policy.hpp"
#include "tessaryn/activity/policy/protected_focus.hpp"
#include "tessaryn/foundation/core/checked_number.hpp"
#include "tessaryn/foundation/text/utf16.hpp"

namespace tessaryn {

using desktop::Element;

namespace {

// A batch waits at most the desktop's time limit for all of its answers, and an application
// answers a few thousand questions a second: a long level is asked in batches of this many
// elements, so that none runs out of time and leaves its answers to be asked for one by one.
constexpr std::size_t batchElements = 256;
// A question for the children in view may wait the desktop's time limit, and such questions go one
// element at a time: those of one call for child lists share this long between them, and the lists
// left after it are asked for whole, together.
constexpr double visibleChildrenSeconds = 1.0;

// The answers of `ask` for every element, asked a batch at a time; `ask` takes a batch and the
// index of its first element.
template <class Answer, class Ask>
std::vector<Answer> inBatches(std::span<const Element> elements, Ask ask) {
  std::vector<Answer> answers;
  answers.reserve(elements.size());
  for (std::size_t first = 0; first < elements.size(); first += batchElements) {
    const auto batch = elements.subspan(first, std::min(batchElements, elements.size() - first));
    std::vector<Answer> some = ask(batch, first);
    // An answer shorter than the batch leaves elements out: each of those is asked on its own.
    for (std::size_t missing = some.size(); missing < batch.size(); ++missing) {
      std::vector<Answer> alone = ask(batch.subspan(missing, 1), first + missing);
      some.push_back(alone.empty() ? Answer{} : std::move(alone.front()));
    }
    std::move(some.begin(), some.end(), std::back_inserter(answers));
  }
  return answers;
}

std::int64_t bytesOf(const std::optional<std::string>& text) {
  return text ? static_cast<std::int64_t>(text->size()) : 0;
}

std::int64_t bytesOf(const std::optional<desktop::VisibleText>& visible) {
  return visible ? bytesOf(visible->text) : 0;
}

// An application that answers with more than was asked is not believed.
std::optional<std::string> believed(std::optional<std::string> text, desktop::TextRange range) {
  if (!text || utf16Length(*text) > static_cast<std::size_t>(std::max(range.length, 0))) return std::nullopt;
  return text;
}

}  // namespace

// --- Answers fetched ahead ---

desktop::ElementInfo ActivityElementAccess::inspect(const Element& element) {
  if (auto found = fetchedInspections_.extract(element)) return found.mapped();
  return desktop_.inspect(element);
}

namespace {

// Up to `limit` of the listed children from `offset` on.
std::optional<std::vector<Element>> pageOf(const ActivityElementAccess::ChildList& list, std::int64_t offset,
                                           std::int64_t limit) {
  if (!list.elements) return std::nullopt;
  const auto& elements = *list.elements;
  const auto size = static_cast<std::int64_t>(elements.size());
  const auto first = std::clamp<std::int64_t>(offset, 0, size);
  const auto last = std::clamp<std::int64_t>(first + std::max<std::int64_t>(limit, 0), first, size);
  return std::vector<Element>(elements.begin() + first, elements.begin() + last);
}

}  // namespace

std::optional<std::vector<Element>> ActivityElementAccess::children(const Element& element, int offset, int limit) {
  return pageOf(*childLists(std::span(&element, 1)).front(), offset, limit);
}

std::optional<std::string> ActivityElementAccess::value(const Element& element) {
  if (auto found = values_.extract(element)) {
    hold(bytesOf(found.mapped()), -1);
    return std::move(found.mapped());
  }
  return desktop_.string(element, desktop::StringAttribute::value);
}

std::int64_t ActivityElementAccess::fetchAllowance() const {
  return std::max<std::int64_t>(saturatingSubtract(evidenceLeft_, heldTextBytes_), 0);
}

// Counts a text in or out of those held to be handed out.
void ActivityElementAccess::hold(std::int64_t bytes, int sign) { heldTextBytes_ += sign * bytes; }

std::optional<desktop::Rect> ActivityElementAccess::heldFrame(const Element& element) const {
  const auto found = fetchedInspections_.find(element);
  if (found == fetchedInspections_.end() || found->second.role == desktop::Role::none) return std::nullopt;
  return found->second.frame;
}

std::optional<desktop::ElementInfo> ActivityElementAccess::heldInspection(const Element& element) const {
  const auto found = fetchedInspections_.find(element);
  if (found == fetchedInspections_.end()) return std::nullopt;
  return found->second;
}

std::optional<desktop::VisibleText> ActivityElementAccess::askVisibleText(const Element& element,
                                                                          const desktop::Rect& clip) {
  auto visible = desktop_.visibleTexts(std::span(&element, 1), std::span(&clip, 1), {}, fetchAllowance());
  if (visible.empty()) return std::nullopt;
  return std::move(visible.front());
}

std::optional<desktop::VisibleText> ActivityElementAccess::visibleText(const Element& element,
                                                                       const desktop::Rect& clip) {
  auto found = visibleTexts_.extract(element);
  if (found) hold(bytesOf(found.mapped().second), -1);
  std::optional<desktop::VisibleText> visible;
  if (found && found.mapped().first == clip) visible = std::move(found.mapped().second);
  // A text that could not be read with its range is not asked again; one left unread for the texts
  // fetched with it is, when it may fit in what is left.
  const bool fetchedAhead = found && found.mapped().first == clip;
  const bool mayFitAlone = visible && visible->leftUnread && visible->range.length <= fetchAllowance();
  if (!fetchedAhead || mayFitAlone) visible = askVisibleText(element, clip);
  if (visible && !visible->leftUnread) visible->text = believed(std::move(visible->text), visible->range);
  return visible;
}

std::vector<desktop::ElementInfo> ActivityElementAccess::fetchInspections(std::span<const Element> elements) {
  if (elements.empty()) return {};
  auto infos = inBatches<desktop::ElementInfo>(
      elements, [&](std::span<const Element> batch, std::size_t) { return desktop_.inspect(batch); });
  for (std::size_t index = 0; index < elements.size(); ++index)
    fetchedInspections_.insert_or_assign(elements[index], infos[index]);
  return infos;
}

void ActivityElementAccess::fetchValues(std::span<const Element> elements) {
  if (elements.empty()) return;
  auto values = inBatches<std::optional<std::string>>(elements, [&](std::span<const Element> batch, std::size_t) {
    return desktop_.strings(batch, desktop::StringAttribute::value);
  });
  for (std::size_t index = 0; index < elements.size() && index < values.size(); ++index) {
    if (auto replaced = values_.extract(elements[index])) hold(bytesOf(replaced.mapped()), -1);
    hold(bytesOf(values[index]), 1);
    values_.emplace(elements[index], std::move(values[index]));
  }
}

std::vector<Element> ActivityElementAccess::fetchVisibleTexts(std::span<const Element> elements,
                                                              std::span<const desktop::Rect> clips,
                                                              std::span<const std::optional<desktop::Rect>> frames) {
  if (elements.empty() || clips.size() < elements.size() || frames.size() < elements.size()) return {};
  // A batch's texts are held before the next batch is asked, and so count against its allowance.
  std::vector<Element> unreported;
  for (std::size_t first = 0; first < elements.size(); first += batchElements) {
    const auto batch = elements.subspan(first, std::min(batchElements, elements.size() - first));
    auto visible = desktop_.visibleTexts(batch, clips.subspan(first, batch.size()), frames.subspan(first, batch.size()),
                                         fetchAllowance());
    visible.resize(batch.size());
    for (std::size_t index = 0; index < batch.size(); ++index) {
      if (!visible[index]) unreported.push_back(batch[index]);
      if (auto replaced = visibleTexts_.extract(batch[index])) hold(bytesOf(replaced.mapped().second), -1);
      hold(bytesOf(visible[index]), 1);
      visibleTexts_.emplace(batch[index], std::pair{clips[first + index], std::move(visible[index])});
    }
  }
  return unreported;
}

std::vector<const ActivityElementAccess::ChildList*> ActivityElementAccess::childLists(
    std::span<const Element> elements, std::span<const desktop::Rect> clips) {
  std::vector<Element> unknown;
  const Deadline searches = Deadline::after(visibleChildrenSeconds);
  for (std::size_t index = 0; index < elements.size(); ++index) {
    const Element& element = elements[index];
    if (childLists_.contains(element)) continue;
    const bool mayAsk = index < clips.size() && !searches.hasPassed();
    auto inView = mayAsk ? desktop_.visibleChildren(element, clips[index]) : std::nullopt;
    if (inView && !inView->empty()) {
      childLists_.emplace(element, ChildList{.elements = std::move(inView), .visibleOnly = true});
    } else {
      // Marks the element as asked for, so that a repeat in `elements` is asked once.
      childLists_.emplace(element, ChildList{});
      unknown.push_back(element);
    }
  }
  if (!unknown.empty()) {
    auto lists = inBatches<std::optional<std::vector<Element>>>(
        unknown, [&](std::span<const Element> batch, std::size_t) { return desktop_.children(batch, 0, INT32_MAX); });
    for (std::size_t index = 0; index < unknown.size(); ++index) {
      childLists_[unknown[index]].elements = std::move(lists[index]);
    }
  }
  std::vector<const ChildList*> answers;
  answers.reserve(elements.size());
  for (const auto& element : elements) answers.push_back(&childLists_.at(element));
  return answers;
}

void ActivityElementAccess::reverseChildren(const Element& element) {
  const auto found = childLists_.find(element);
  if (found == childLists_.end()) return;
  if (auto& children = found->second.elements) std::ranges::reverse(*children);
}

namespace ActivityTextReader {
namespace {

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
  node.visibilityUnverified = info.visibilityUnverified;
  // The desktop always knows whether an element it could read is editable.
  node.verifiedReadOnly = ActivityCapturePolicy::isVerifiedReadOnly(node.role, info.editable, info.valueSettable);
  return node;
}

NodeInspection inspection(const Element& element, const desktop::ElementInfo& info) {
  if (info.role == desktop::Role::none) return NodeInspection{element, nodeInfo(info), std::nullopt};
  return NodeInspection{element, nodeInfo(info), info.frame, info.labelUnread};
}

bool hasProtectedFocus(desktop::Desktop& desktop, const std::optional<Element>& focused) {
  return ActivityCapturePolicy::hasProtectedFocus(
      focused, [&](const Element& element) { return nodeInfo(desktop.inspect(element)); },
      [&](const Element& element) { return desktop.parent(element); });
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

std::optional<Element> windowOf(desktop::Desktop& desktop, const Element& application) {
  if (auto focused = desktop.focusedWindow(application)) return focused;
  return desktop.mainWindow(application);
}

bool focusIsInPage(desktop::Desktop& desktop, const std::optional<Element>& focused) {
  return focused && isInWebContent(desktop, *focused);
}

Node childTemplate(const Node& parent, const NodeInspection& inspection) {
  Node child;
  child.clip = parent.clip;
  if (isClippingRole(inspection.info.role) && inspection.bounds) child.clip = narrowed(parent.clip, *inspection.bounds);
  // Only a list of the children in view declares them visible (see `childrenPage`).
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
  Node shared = childTemplate(parent, inspection);
  const auto& list = *access.childLists(std::span(&parent.element, 1), std::span(&shared.clip, 1)).front();
  // One more than the page is taken, to tell whether more follow.
  const auto elements = pageOf(list, offset, pageSize + 1);
  if (!elements) {
    page.failed = true;
    return page;
  }
  shared.declaredVisible = list.visibleOnly;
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
