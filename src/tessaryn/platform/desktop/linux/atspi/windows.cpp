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
// A page holds one focus; a few more names leave room for a focused document above it.
constexpr int focusCandidates = 8;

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
// element winning. The application is not asked to search its own tree (the Collection interface):
// it answers such a question by visiting every node, and one that makes its nodes only when asked,
// as a spreadsheet makes its cells, makes them all and keeps them. Only a browser's page on screen
// in which the search found no focus is asked (see `focusInPages`).
std::optional<Element> Windows::focusInside(const Window& window, Deadline limit) {
  if (connections_.accessibilityBus() == nullptr) return std::nullopt;
  // Chromium leaves its page marked focused while the focus is in its own toolbar, so a focused
  // document counts only when the rest of the window holds no focus. It is not entered: the
  // browsers take the mark off the page when an element inside it takes the focus.
  std::vector<Element> documents;
  std::vector<Element> pages;
  if (auto focused = searchFocus(window, limit, documents, pages)) return focused;
  if (!documents.empty()) return documents.front();
  return focusInPages(pages, limit);
}

// The deepest focused element below `root`, searched level by level through the parts on screen:
// the states, the child count and, where it is not yet known, the role of each node of a level are
// asked first, then the children of those that may be entered. Focused documents go to `documents`
// and are not entered; the browsers' pages that show go to `pages`. Of a page that claims too many
// children to list, only those in the window are looked at, and of a document viewer's document
// only its pages in view: asked how many children it holds, a page out of view is laid out.
std::optional<Element> Windows::searchFocus(const Window& root, Deadline limit, std::vector<Element>& documents,
                                            std::vector<Element>& pages) {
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
    const auto roles = askUnknownRoles(look, level);
    look.wait(limit);
    rememberRoles(look, level, roles);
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
      } else if (!isRoot && memory_.rememberedRole(level[index]) == ATSPI_ROLE_DOCUMENT_WEB) {
        pages.push_back(level[index]);
      }
      const auto childCount = look.reply(calls[index].second).readVariantInt32();
      if (auto shownPages = pages_.of(level[index])) {
        searched.emplace_back(std::move(*shownPages), isFocused);
      } else if (mayEnter(childCount)) {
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

// The questions of the role of each node whose role is not yet known, at the node's index; none
// for the others.
std::vector<std::size_t> Windows::askUnknownRoles(bus::CallBatch& batch, const std::vector<Element>& nodes) const {
  std::vector<std::size_t> calls(nodes.size(), bus::CallBatch::noCall);
  for (std::size_t index = 0; index < nodes.size(); ++index) {
    if (!memory_.rememberedRole(nodes[index])) calls[index] = callRole(batch, nodes[index]);
  }
  return calls;
}

void Windows::rememberRoles(const bus::CallBatch& batch, const std::vector<Element>& nodes,
                            const std::vector<std::size_t>& calls) {
  for (std::size_t index = 0; index < nodes.size(); ++index) {
    if (calls[index] == bus::CallBatch::noCall) continue;
    if (const auto role = batch.reply(calls[index]).readUint32()) memory_.rememberRole(nodes[index], *role);
  }
}

// A focus may lie below a node that the browser does not mark showing, as a link of a heading
// inside a span without an area of its own, where the search through the parts on screen cannot
// reach it. A browser's page holds all its nodes whether or not they are asked for, so each page
// on screen is asked for its focused nodes. A node named counts only where its parents lead up to
// a page, and the last of those named, the deepest, wins.
std::optional<Element> Windows::focusInPages(const std::vector<Element>& pages, Deadline limit) {
  if (pages.empty()) return std::nullopt;
  bus::CallBatch ask(*connections_.accessibilityBus());
  std::vector<std::size_t> calls;
  calls.reserve(pages.size());
  for (const auto& page : pages) calls.push_back(callFocusedDescendants(ask, page, focusCandidates));
  ask.wait(limit);
  std::optional<Element> focused;
  for (std::size_t index = 0; index < pages.size(); ++index) {
    const auto named = ask.reply(calls[index]).readReferences(static_cast<std::size_t>(focusCandidates));
    // A focused node of another application is not this application's focus.
    const auto candidates =
        ownElementsOf(connections_, pages[index], named.value_or(std::vector<bus::ObjectReference>{}));
    for (const auto& candidate : candidates) {
      if (memory_.isDocument(candidate, limit) || !memory_.liesInPage(candidate, limit)) continue;
      focused = candidate;
    }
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
