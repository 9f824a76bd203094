#include "tessaryn/platform/desktop/linux/atspi_inspection.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include "tessaryn/platform/desktop/linux/atspi_calls.hpp"

namespace tessaryn::desktop::atspi {

namespace {

// A cell shows nothing of its text outside its own area, so one without width or height, as in a
// column that is hidden, shows nothing at all. Other nodes may show children beyond their area.
bool isEmptyCell(const NodeFacts& facts, const std::optional<std::array<std::int32_t, 4>>& extents) {
  return (facts.role == ATSPI_ROLE_TABLE_CELL || facts.role == ATSPI_ROLE_COLUMN_HEADER) && hasNoArea(extents);
}

// `shows` is what the node's states say of whether it is on screen.
ElementInfo infoOf(const NodeFacts& facts, const std::optional<std::array<std::int32_t, 4>>& extents, bool shows) {
  ElementInfo info;
  info.role = roleOf(facts);
  if (info.role == Role::none) return info;
  info.subrole = subroleOf(facts);
  info.hidden = !shows || isOffScreen(extents) || isEmptyCell(facts, extents);
  info.editable = has(facts.states, ATSPI_STATE_EDITABLE);
  info.focused = has(facts.states, ATSPI_STATE_FOCUSED);
  info.protectedContent = facts.role == ATSPI_ROLE_PASSWORD_TEXT;
  info.valueSettable = valueSettableOf(facts, info.role);
  info.frame = frameOf(extents);
  return info;
}

std::optional<StateSet> statesOf(const bus::BusMessage& states) {
  const auto words = states.readUint32Array();
  if (!words || words->size() < 2) return std::nullopt;
  return stateSetOf(*words);
}

// A run of text takes the states of the node that holds it; `shows` tells what they say of whether
// it is on screen.
ElementInfo runInfoOf(const std::optional<StateSet>& states, const std::optional<std::array<std::int32_t, 4>>& extents,
                      const std::function<bool(const StateSet&)>& shows) {
  ElementInfo info;
  if (!states) return info;
  info.role = Role::staticText;
  info.hidden = !shows(*states) || isOffScreen(extents);
  info.editable = has(*states, ATSPI_STATE_EDITABLE);
  info.frame = frameOf(extents);
  return info;
}

}  // namespace

std::vector<ElementInfo> Inspection::inspect(std::span<const Element> elements) {
  std::vector<ElementInfo> infos(elements.size());
  auto* bus = connections_.accessibilityBus();
  if (bus == nullptr) return infos;
  const Deadline limit = connections_.deadline();

  struct Calls {
    std::size_t role = bus::CallBatch::noCall, states = 0, attributes = bus::CallBatch::noCall, extents = 0;
    std::size_t childCount = bus::CallBatch::noCall;
  };
  bus::CallBatch batch(*bus);
  std::vector<Calls> calls;
  std::vector<InspectAnswers> answers(elements.size());
  calls.reserve(elements.size());
  std::erase_if(recentStates_, [](const auto& entry) { return entry.second.until.hasPassed(); });
  // The runs of one container share the one answer about its states.
  std::unordered_map<Element, std::size_t> containerStates;
  // Of each run, the states its container answered in a look moments before.
  std::vector<std::optional<StateSet>> recentRunStates(elements.size());
  for (std::size_t index = 0; index < elements.size(); ++index) {
    const Element& element = elements[index];
    if (element.isTextRun()) {
      const Element container = element.container();
      if (const auto recent = recentStates_.find(container); recent != recentStates_.end()) {
        recentRunStates[index] = recent->second.states;
        calls.push_back({.states = bus::CallBatch::noCall,
                         .extents = callRangeExtents(batch, container, element.runStart, element.runEnd)});
        continue;
      }
      auto [states, added] = containerStates.try_emplace(container, bus::CallBatch::noCall);
      if (added) states->second = callStates(batch, container);
      calls.push_back(
          {.states = states->second, .extents = callRangeExtents(batch, container, element.runStart, element.runEnd)});
    } else if (const auto known = memory_.rememberedRole(element)) {
      // A node keeps its role, and only a few roles need attributes to be told apart.
      answers[index].knownRole = known;
      answers[index].attributesAsked = decidedByAttributes(*known);
      calls.push_back(
          {.states = callStates(batch, element),
           .attributes = answers[index].attributesAsked ? callAttributes(batch, element) : bus::CallBatch::noCall,
           .extents = callExtents(batch, element)});
    } else {
      answers[index].attributesAsked = true;
      calls.push_back({callRole(batch, element), callStates(batch, element), callAttributes(batch, element),
                       callExtents(batch, element)});
    }
  }
  for (std::size_t index = 0; index < elements.size(); ++index) {
    if (memory_.mayHoldTextAndChildren(elements[index], answers[index].knownRole)) {
      calls[index].childCount = callProperty(batch, elements[index], accessibleInterface, "ChildCount");
    }
  }
  batch.wait(limit);
  for (std::size_t index = 0; index < elements.size(); ++index) {
    auto& answer = answers[index];
    answer.role = batch.reply(calls[index].role);
    if (calls[index].states != bus::CallBatch::noCall) answer.states = batch.reply(calls[index].states);
    answer.attributes = batch.reply(calls[index].attributes);
    answer.extents = batch.reply(calls[index].extents);
  }
  settling_.settlePlaceholders(elements, answers, limit);

  std::vector<std::size_t> framelessDocuments;
  std::vector<std::size_t> pages;
  for (std::size_t index = 0; index < elements.size(); ++index) {
    const auto& answer = answers[index];
    const Element& element = elements[index];
    if (element.isTextRun()) {
      const auto states = answer.states ? statesOf(answer.states) : recentRunStates[index];
      const auto shows = [&](const StateSet& set) { return visibility_.showsByStates(element, set, limit); };
      const auto extents = answer.extents.readFourInt32();
      infos[index] = runInfoOf(states, extents, shows);
      visibility_.hideUnshownText(element, extents, infos[index], limit);
      continue;
    }
    auto facts = answer.knownRole ? factsOf(*answer.knownRole, answer.states, answer.attributes)
                                  : factsOf(answer.role, answer.states, answer.attributes);
    if (calls[index].childCount != bus::CallBatch::noCall && holdsOwnText(facts.role)) {
      const auto count = batch.reply(calls[index].childCount).readVariantInt32();
      memory_.rememberChildHolding(element, count.value_or(0) > 0);
    }
    facts.holdsChildren = memory_.holdsChildren(element);
    memory_.rememberRole(element, facts.role);
    memory_.noteManagesDescendants(element, has(facts.states, ATSPI_STATE_MANAGES_DESCENDANTS));
    visibility_.noteLook(element, facts);
    const auto extents = answer.extents.readInt32Quad();
    infos[index] = infoOf(facts, extents, visibility_.showsByStates(element, facts.states, limit));
    visibility_.hideUnshownText(element, extents, infos[index], limit);
    if (const auto states = statesOf(answer.states)) rememberStates(element, *states);
    if (infos[index].role != Role::none && !infos[index].frame && isDocumentRole(facts.role)) {
      framelessDocuments.push_back(index);
    }
    if (infos[index].role != Role::none && facts.role == ATSPI_ROLE_PAGE) pages.push_back(index);
  }
  fillDocumentFrames(elements, framelessDocuments, infos, limit);
  placePagesByTheirText(elements, pages, infos, limit);
  for (std::size_t index = 0; index < elements.size(); ++index)
    visibility_.noteFrame(elements[index], infos[index].frame);
  visibility_.hideCovered(elements, infos, limit);
  return infos;
}

void Inspection::rememberStates(const Element& element, const StateSet& states) {
  if (recentStates_.size() >= maximumRememberedNodes) recentStates_.clear();
  recentStates_.insert_or_assign(element, RecentStates{states, Deadline::after(recentStatesSeconds)});
}

// A document viewer's page is placed where its text lies: evince answers the extents of a page at
// another zoom than the one shown, and those of any page after the first far from where it shows,
// while the places of its characters are right. A page without text, or whose text has no place,
// keeps its own extents.
void Inspection::placePagesByTheirText(std::span<const Element> elements, const std::vector<std::size_t>& pages,
                                       std::vector<ElementInfo>& infos, Deadline limit) {
  if (pages.empty()) return;
  auto* bus = connections_.accessibilityBus();
  bus::CallBatch counts(*bus);
  std::vector<std::size_t> countCalls;
  countCalls.reserve(pages.size());
  for (const auto index : pages)
    countCalls.push_back(callProperty(counts, elements[index], textInterface, "CharacterCount"));
  counts.wait(limit);
  bus::CallBatch places(*bus);
  std::vector<std::size_t> placeCalls;
  placeCalls.reserve(pages.size());
  for (std::size_t at = 0; at < pages.size(); ++at) {
    const auto count = counts.reply(countCalls[at]).readVariantInt32();
    const bool holdsText = count && *count > 0;
    placeCalls.push_back(holdsText ? callRangeExtents(places, elements[pages[at]], 0, *count) : bus::CallBatch::noCall);
  }
  places.wait(limit);
  for (std::size_t at = 0; at < pages.size(); ++at) {
    if (placeCalls[at] == bus::CallBatch::noCall) continue;
    const auto extents = places.reply(placeCalls[at]).readFourInt32();
    if (!extents || isOffScreen(extents) || hasNoArea(extents)) continue;
    infos[pages[at]].frame = frameOf(extents);
  }
}

// Firefox leaves a document's own extents unset; the frame that holds the document covers the same
// area, so the document takes its parent's rectangle.
void Inspection::fillDocumentFrames(std::span<const Element> elements, const std::vector<std::size_t>& documents,
                                    std::vector<ElementInfo>& infos, Deadline limit) {
  if (documents.empty()) return;
  auto* bus = connections_.accessibilityBus();
  bus::CallBatch up(*bus);
  std::vector<std::size_t> parents;
  parents.reserve(documents.size());
  for (const auto index : documents)
    parents.push_back(callProperty(up, elements[index], accessibleInterface, "Parent"));
  up.wait(limit);
  bus::CallBatch extents(*bus);
  std::vector<std::size_t> calls;
  for (const auto call : parents) {
    const auto above = elementOf(up.reply(call).readVariantReference());
    calls.push_back(above ? callExtents(extents, *above) : bus::CallBatch::noCall);
  }
  extents.wait(limit);
  for (std::size_t at = 0; at < documents.size(); ++at) {
    infos[documents[at]].frame = frameOf(extents.reply(calls[at]).readInt32Quad());
  }
}

}  // namespace tessaryn::desktop::atspi
