#include "tessaryn/platform/desktop/linux/atspi_windows.hpp"

#include <algorithm>
#include <iterator>

#include "tessaryn/platform/desktop/linux/atspi_calls.hpp"

namespace tessaryn::desktop::atspi {

namespace {

// Bounds of the search for the focus when the application cannot be asked for it directly.
constexpr int maximumFocusDepth = 64;
constexpr std::size_t maximumFocusNodes = 20000;
// Applications are asked for the focused element and answer with a few candidates at most.
constexpr int focusCandidates = 8;

}  // namespace

std::vector<Windows::Window> Windows::of(const Element& application, Deadline limit) {
  std::vector<Window> windows;
  auto* bus = connections_.accessibilityBus();
  if (bus == nullptr || application.isTextRun()) return windows;
  bus::CallBatch list(*bus);
  const auto call = callChildren(list, application);
  list.wait(limit);
  const auto children = list.reply(call).readReferences();
  if (!children) return windows;

  bus::CallBatch facts(*bus);
  std::vector<std::pair<std::size_t, std::size_t>> calls;
  for (const auto& element : elementsOf(*children)) {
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

// Asks the window for its focused descendant and believes an answer that is focused and on
// screen; applications that cannot answer are searched, level by level, through the parts on
// screen, the deepest focused element winning and a focused document counting last.
std::optional<Element> Windows::focusInside(const Element& window, Deadline limit) {
  auto* bus = connections_.accessibilityBus();
  if (bus == nullptr) return std::nullopt;
  // Focused documents that the application itself named; a focus inside them it would have named too.
  std::vector<Element> namedDocuments;
  {
    bus::CallBatch ask(*bus);
    const auto call = callFocusedDescendants(ask, window, focusCandidates);
    ask.wait(limit);
    const auto candidates = elementsOf(ask.reply(call).readReferences().value_or(std::vector<bus::ObjectReference>{}));
    bus::CallBatch check(*bus);
    std::vector<std::size_t> calls;
    calls.reserve(candidates.size());
    for (const auto& candidate : candidates) calls.push_back(callStates(check, candidate));
    check.wait(limit);
    for (std::size_t index = candidates.size(); index-- > 0;) {
      const auto words = check.reply(calls[index]).readUint32Array();
      if (!words) continue;
      const auto states = stateSetOf(*words);
      if (!has(states, ATSPI_STATE_FOCUSED) || !has(states, ATSPI_STATE_SHOWING)) continue;
      // A focused document may be stale; the search below weighs it against the rest.
      if (!memory_.isDocument(candidates[index], limit)) return candidates[index];
      namedDocuments.push_back(candidates[index]);
    }
  }

  // Chromium leaves its page marked focused while the focus is in its own toolbar, which it does
  // not name, so a focused document is set aside until the rest of the window has been searched.
  std::vector<Element> documents;
  if (auto focused = searchFocus(window, limit, &documents)) return focused;
  if (documents.empty()) return std::nullopt;
  const Element& document = documents.front();
  if (std::ranges::find(namedDocuments, document) != namedDocuments.end()) return document;
  if (auto inside = searchFocus(document, limit, nullptr)) return inside;
  return document;
}

// The deepest focused element below `root`, searched level by level through the parts on screen.
// Focused documents go to `documents`, when given, and are not entered.
std::optional<Element> Windows::searchFocus(const Element& root, Deadline limit, std::vector<Element>* documents) {
  auto* bus = connections_.accessibilityBus();
  std::optional<Element> focused;
  std::vector<Element> level{root};
  std::size_t visited = 0;
  for (int depth = 0; depth < maximumFocusDepth && !level.empty() && !limit.hasPassed(); ++depth) {
    bus::CallBatch batch(*bus);
    std::vector<std::pair<std::size_t, std::size_t>> calls;
    calls.reserve(level.size());
    for (const auto& node : level) calls.emplace_back(callStates(batch, node), callChildren(batch, node));
    batch.wait(limit);
    std::vector<Element> next;
    std::vector<Element> focusedChildren;
    bool foundHere = false;
    for (std::size_t index = 0; index < level.size(); ++index) {
      const auto words = batch.reply(calls[index].first).readUint32Array();
      if (!words) continue;
      const auto states = stateSetOf(*words);
      const bool isRoot = depth == 0;
      if (!isRoot && !has(states, ATSPI_STATE_SHOWING)) continue;
      auto children =
          elementsOf(batch.reply(calls[index].second).readReferences().value_or(std::vector<bus::ObjectReference>{}));
      if (!isRoot && has(states, ATSPI_STATE_FOCUSED)) {
        if (documents != nullptr && memory_.isDocument(level[index], limit)) {
          documents->push_back(level[index]);
          continue;
        }
        focused = level[index];
        foundHere = true;
        focusedChildren.insert(focusedChildren.end(), children.begin(), children.end());
      }
      next.insert(next.end(), std::make_move_iterator(children.begin()), std::make_move_iterator(children.end()));
    }
    // Below a focused element only its own subtree can hold a deeper focus.
    level = foundHere ? std::move(focusedChildren) : std::move(next);
    visited += level.size();
    if (visited > maximumFocusNodes) break;
  }
  return focused;
}

}  // namespace tessaryn::desktop::atspi
