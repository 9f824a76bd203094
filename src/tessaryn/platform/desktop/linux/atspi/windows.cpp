#include "tessaryn/platform/desktop/linux/atspi/windows.hpp"

#include <algorithm>
#include <iterator>

#include "tessaryn/platform/desktop/linux/atspi/calls.hpp"
#include "tessaryn/platform/desktop/linux/atspi/own_references.hpp"

namespace tessaryn::desktop::atspi {

namespace {

// Bounds of the search for the focus.
constexpr int maximumFocusDepth = 64;
constexpr std::size_t maximumFocusNodes = 20000;
// The search does not enter a node that claims more children than a screen could show: a node that
// manages its descendants, as a spreadsheet's table does, would make every one of them to list them,
// and a browser takes seconds to list thousands.
constexpr std::int32_t maximumFocusChildren = 4096;

// Whether the focus search may list a node's children (see `maximumFocusChildren`).
bool mayEnter(const std::optional<std::int32_t>& childCount) {
  return childCount && *childCount > 0 && *childCount <= maximumFocusChildren;
}

bool claimsTooManyToList(const std::optional<std::int32_t>& childCount) {
  return childCount && *childCount > maximumFocusChildren;
}

}  // namespace

std::vector<Windows::Window> Windows::of(const Element& application, Deadline limit) {
  std::vector<Window> windows;
  auto* bus = connections_.accessibilityBus();
  if (bus == nullptr || application.isTextRun()) return windows;
  bus::CallBatch list(*bus);
  const auto call = callChildren(list, application);
  list.wait(limit);
  const auto children = list.reply(call).readReferences(longestChildList);
  if (!children) return windows;

  bus::CallBatch facts(*bus);
  std::vector<std::pair<std::size_t, std::size_t>> calls;
  // A window that another application serves is none of this one's.
  for (const auto& element : ownElementsOf(connections_, application, *children)) {
    Window window;
    window.element = element;
    windows.push_back(std::move(window));
    calls.emplace_back(callStates(facts, element), callExtents(facts, element));
  }
  // Chromium serves its page content only once a client has read the application's attributes,
  // as screen readers do first.
  callAttributes(facts, application);
  facts.wait(limit);
  for (std::size_t index = 0; index < windows.size(); ++index) {
    const auto words = facts.reply(calls[index].first).readUint32Array();
    if (!words) continue;
    const auto states = stateSetOf(*words);
    windows[index].active = has(states, ATSPI_STATE_ACTIVE);
    windows[index].showing = has(states, ATSPI_STATE_SHOWING);
    windows[index].frame = frameOf(facts.reply(calls[index].second).readInt32Quad());
  }
  return windows;
}

std::optional<Element> Windows::focusedWindow(const Element& application, Deadline limit) {
  for (const auto& window : of(application, limit)) {
    if (window.active) return window.element;
  }
  return std::nullopt;
}

std::optional<Element> Windows::mainWindow(const Element& application, Deadline limit) {
  const auto windows = of(application, limit);
  for (const auto& window : windows) {
    if (window.active) return window.element;
  }
  for (const auto& window : windows) {
    if (window.showing) return window.element;
  }
  return std::nullopt;
}

// Only the active window counts: browsers leave documents of other windows marked focused.
std::optional<Element> Windows::focusedElement(const Element& application, Deadline limit) {
  for (const auto& window : of(application, limit)) {
    if (window.active) return focusInside(window, limit);
  }
  return std::nullopt;
}

// The focus is searched for level by level through the parts on screen, the deepest focused
// element winning. The application is never asked to search its own tree (the Collection
// interface): it answers such a question by visiting every node, and one that makes its nodes only
// when asked, as a spreadsheet makes its cells, makes them all and keeps them.
std::optional<Element> Windows::focusInside(const Window& window, Deadline limit) {
  if (connections_.accessibilityBus() == nullptr) return std::nullopt;
  // Chromium leaves its page marked focused while the focus is in its own toolbar, so a focused
  // document counts only when the rest of the window holds no focus. It is not entered: the
  // browsers take the mark off the page when an element inside it takes the focus.
  std::vector<Element> documents;
  if (auto focused = searchFocus(window, limit, documents)) return focused;
  if (documents.empty()) return std::nullopt;
  return documents.front();
}

// The deepest focused element below `root`, searched level by level through the parts on screen:
// the states and the child count of each node of a level are asked first, then the children of
// those that may be entered. Focused documents go to `documents` and are not entered. Of a page
// that claims too many children to list, only those in the window are looked at.
std::optional<Element> Windows::searchFocus(const Window& root, Deadline limit, std::vector<Element>& documents) {
  auto* bus = connections_.accessibilityBus();
  std::optional<Element> focused;
  std::vector<Element> level{root.element};
  std::size_t visited = 0;
  for (int depth = 0; depth < maximumFocusDepth && !level.empty() && !limit.hasPassed(); ++depth) {
    bus::CallBatch look(*bus);
    std::vector<std::pair<std::size_t, std::size_t>> calls;
    calls.reserve(level.size());
    for (const auto& node : level) {
      calls.emplace_back(callStates(look, node), callProperty(look, node, accessibleInterface, "ChildCount"));
    }
    look.wait(limit);
    // The nodes whose children are listed, each with whether it is focused.
    std::vector<std::pair<Element, bool>> entered;
    // The children in view of pages with too many to list, each list with whether its page is focused.
    std::vector<std::pair<std::vector<Element>, bool>> searched;
    bool foundHere = false;
    for (std::size_t index = 0; index < level.size(); ++index) {
      const auto words = look.reply(calls[index].first).readUint32Array();
      if (!words) continue;
      const auto states = stateSetOf(*words);
      const bool isRoot = depth == 0;
      if (!isRoot && !has(states, ATSPI_STATE_SHOWING)) continue;
      const bool isFocused = !isRoot && has(states, ATSPI_STATE_FOCUSED);
      if (isFocused) {
        if (memory_.isDocument(level[index], limit)) {
          documents.push_back(level[index]);
          continue;
        }
        focused = level[index];
        foundHere = true;
      }
      const auto childCount = look.reply(calls[index].second).readVariantInt32();
      if (mayEnter(childCount)) {
        entered.emplace_back(level[index], isFocused);
      } else if (claimsTooManyToList(childCount)) {
        auto inView = pageChildrenInView(level[index], root.frame, limit);
        if (inView) searched.emplace_back(std::move(*inView), isFocused);
      }
    }
    bus::CallBatch list(*bus);
    std::vector<std::size_t> lists;
    lists.reserve(entered.size());
    for (const auto& [node, isFocused] : entered) lists.push_back(callChildren(list, node));
    list.wait(limit);
    // Below a focused element only its own subtree can hold a deeper focus.
    std::vector<Element> next;
    for (std::size_t index = 0; index < entered.size(); ++index) {
      if (foundHere && !entered[index].second) continue;
      const auto answer = list.reply(lists[index]).readReferences(static_cast<std::size_t>(maximumFocusChildren));
      // The focus in another application's node is not this application's.
      const auto children =
          ownElementsOf(connections_, entered[index].first, answer.value_or(std::vector<bus::ObjectReference>{}));
      next.insert(next.end(), children.begin(), children.end());
    }
    for (const auto& [children, ofFocused] : searched) {
      if (foundHere && !ofFocused) continue;
      next.insert(next.end(), children.begin(), children.end());
    }
    level = std::move(next);
    visited += level.size();
    if (visited > maximumFocusNodes) break;
  }
  return focused;
}

// A focus inside a page lies in view, where the browser scrolls what takes it: a page with too many
// children to list is searched through those in the window alone.
std::optional<std::vector<Element>> Windows::pageChildrenInView(const Element& node, const std::optional<Rect>& area,
                                                                Deadline limit) {
  if (!area || !memory_.isDocument(node, limit)) return std::nullopt;
  return inView_.of(node, *area);
}

}  // namespace tessaryn::desktop::atspi
