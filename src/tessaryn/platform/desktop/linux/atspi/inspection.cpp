#include "tessaryn/platform/desktop/linux/atspi/inspection.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include "tessaryn/platform/desktop/linux/atspi/calls.hpp"
#include "tessaryn/platform/desktop/linux/atspi/control_labels.hpp"
#include "tessaryn/platform/desktop/linux/atspi/own_references.hpp"
#include "tessaryn/platform/desktop/linux/atspi/text_runs.hpp"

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
  // Gecko marks a page BUSY until it has loaded, and answers for the part it has so far.
  info.loading = isDocumentRole(facts.role) && has(facts.states, ATSPI_STATE_BUSY);
  info.valueSettable = valueSettableOf(facts, info.role);
  info.frame = frameOf(extents);
  return info;
}

std::optional<StateSet> statesOf(const bus::Message& states) {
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

// The facts of a node from its look: its role as known or as answered, its states and attributes.
NodeFacts factsOfLook(const InspectAnswers& answer) {
  if (answer.knownRole) return factsOf(*answer.knownRole, answer.states, answer.attributes);
  return factsOf(answer.role, answer.states, answer.attributes);
}

// A document that answered no extents of its own takes its frame's (see `fillDocumentFrames`).
bool isFramelessDocument(const ElementInfo& info, std::uint32_t role) { return !info.frame && isDocumentRole(role); }

// A document viewer's page that shows is placed where its text lies (see `placePagesByTheirText`).
bool isShownPage(const ElementInfo& info, std::uint32_t role) { return role == ATSPI_ROLE_PAGE && !info.hidden; }

// The indices of the nodes (not runs) with a role of ours for which `holds` is true of their look.
std::vector<std::size_t> nodesWhere(const std::vector<ElementInfo>& infos,
                                    const std::vector<std::optional<std::uint32_t>>& nodeRoles,
                                    bool (*holds)(const ElementInfo&, std::uint32_t)) {
  std::vector<std::size_t> indices;
  for (std::size_t index = 0; index < infos.size(); ++index) {
    const auto& role = nodeRoles[index];
    if (role && infos[index].role != Role::none && holds(infos[index], *role)) indices.push_back(index);
  }
  return indices;
}

}  // namespace

std::vector<ElementInfo> Inspection::inspect(std::span<const Element> elements) {
  auto* bus = connections_.accessibilityBus();
  if (bus == nullptr) return std::vector<ElementInfo>(elements.size());
  const Deadline limit = connections_.deadline();

  // The looks are made before any answer comes in: made after, they would stand above the answers
  // in the heap and keep the memory of a large window's answers from going back once they are freed.
  std::vector<ElementInfo> infos(elements.size());
  bus::CallBatch batch(*bus);
  forgetPassedStates();
  visibility_.beginLooks(elements);
  Looks looks = askLooks(batch, elements);
  batch.wait(limit);
  readAnswers(batch, looks);
  settling_.settlePlaceholders(elements, looks.answers, limit);
  describeLooks(batch, elements, looks, infos, limit);
  settleUnreadLabels(elements, infos, limit);

  const auto framelessDocuments = nodesWhere(infos, looks.nodeRoles, isFramelessDocument);
  const auto pages = nodesWhere(infos, looks.nodeRoles, isShownPage);
  fillDocumentFrames(elements, framelessDocuments, infos, limit);
  placePagesByTheirText(elements, pages, infos, limit);
  noteFrames(elements, infos);
  visibility_.judgeTextsPastBoxes(elements, infos, limit);
  visibility_.hideCovered(elements, infos, limit);
  return infos;
}

void Inspection::forgetPassedStates() {
  recentStates_.forgetIf([](const auto& entry) { return entry.second.until.hasPassed(); });
}

// Every question of the look at each element goes into the one batch, which sends each as it is
// queued.
Inspection::Looks Inspection::askLooks(bus::CallBatch& batch, std::span<const Element> elements) {
  Looks looks(elements.size());
  // The runs of one container share the one answer about its states.
  std::unordered_map<Element, std::size_t> containerStates;
  for (std::size_t index = 0; index < elements.size(); ++index) {
    const Element& element = elements[index];
    looks.calls[index] = element.isTextRun() ? askRun(batch, element, containerStates, looks.recentRunStates[index])
                                             : askNode(batch, element, looks.answers[index]);
  }
  askChildCounts(batch, elements, looks);
  return looks;
}

// A run is asked where it lies, and takes the states of its container: those the container
// answered in a look moments before, else those asked once for all its runs.
Inspection::LookCalls Inspection::askRun(bus::CallBatch& batch, const Element& run,
                                         std::unordered_map<Element, std::size_t>& containerStates,
                                         std::optional<StateSet>& recentStates) {
  const Element container = run.container();
  LookCalls calls;
  if (const auto* recent = recentStates_.find(container)) {
    recentStates = recent->states;
  } else {
    auto [states, added] = containerStates.try_emplace(container, bus::CallBatch::noCall);
    if (added) states->second = callStates(batch, container);
    calls.states = states->second;
  }
  const int placedEnd = placedRunEnd(memory_.rememberedRunText(container), run.runStart, run.runEnd);
  calls.extents = callRangeExtents(batch, container, run.runStart, placedEnd);
  return calls;
}

// A node keeps its role, so a role already known is not asked again, and only a few roles need
// attributes to be told apart.
Inspection::LookCalls Inspection::askNode(bus::CallBatch& batch, const Element& node, InspectAnswers& answer) {
  answer.knownRole = memory_.rememberedRole(node);
  answer.attributesAsked = !answer.knownRole || decidedByAttributes(*answer.knownRole);
  LookCalls calls;
  if (!answer.knownRole) calls.role = callRole(batch, node);
  calls.states = callStates(batch, node);
  if (answer.attributesAsked) calls.attributes = callAttributes(batch, node);
  calls.extents = callExtents(batch, node);
  return calls;
}

// A node that may hold both text of its own and children is asked whether it holds children.
void Inspection::askChildCounts(bus::CallBatch& batch, std::span<const Element> elements, Looks& looks) {
  for (std::size_t index = 0; index < elements.size(); ++index) {
    if (memory_.mayHoldTextAndChildren(elements[index], looks.answers[index].knownRole)) {
      looks.calls[index].childCount = callProperty(batch, elements[index], accessibleInterface, "ChildCount");
    }
  }
}

void Inspection::readAnswers(const bus::CallBatch& batch, Looks& looks) {
  for (std::size_t index = 0; index < looks.calls.size(); ++index) {
    const LookCalls& calls = looks.calls[index];
    auto& answer = looks.answers[index];
    answer.role = batch.reply(calls.role);
    if (calls.states != bus::CallBatch::noCall) answer.states = batch.reply(calls.states);
    answer.attributes = batch.reply(calls.attributes);
    answer.extents = batch.reply(calls.extents);
  }
}

// The looks made of the settled answers; what each node's look taught is remembered, in the order
// of the elements.
void Inspection::describeLooks(const bus::CallBatch& batch, std::span<const Element> elements, Looks& looks,
                               std::vector<ElementInfo>& infos, Deadline limit) {
  for (std::size_t index = 0; index < elements.size(); ++index) {
    const Element& element = elements[index];
    const auto& answer = looks.answers[index];
    if (element.isTextRun()) {
      infos[index] = describeRun(element, answer, looks.recentRunStates[index], limit);
      continue;
    }
    const NodeFacts facts = learnFacts(batch, element, answer, looks.calls[index].childCount, limit);
    looks.nodeRoles[index] = facts.role;
    infos[index] = describeNode(element, facts, answer, limit);
  }
}

ElementInfo Inspection::describeRun(const Element& run, const InspectAnswers& answer,
                                    const std::optional<StateSet>& recentStates, Deadline limit) {
  const auto states = answer.states ? statesOf(answer.states) : recentStates;
  const auto shows = [&](const StateSet& set) { return visibility_.showsByStates(run, set, limit); };
  const auto extents = answer.extents.readFourInt32();
  auto info = runInfoOf(states, extents, shows);
  visibility_.hideUnshownText(run, extents, info, limit);
  return info;
}

// The facts of a node from its look, with what the look tells of it remembered for the looks after.
NodeFacts Inspection::learnFacts(const bus::CallBatch& batch, const Element& node, const InspectAnswers& answer,
                                 std::size_t childCountCall, Deadline limit) {
  auto facts = factsOfLook(answer);
  if (childCountCall != bus::CallBatch::noCall && holdsOwnText(facts.role)) {
    const auto count = batch.reply(childCountCall).readVariantInt32();
    memory_.rememberChildHolding(node, count.value_or(0) > 0);
  }
  facts.holdsChildren = memory_.holdsChildren(node);
  if (isPlacedByItsParents(facts.role)) facts.liesInPage = memory_.liesInPage(node, limit);
  memory_.rememberRole(node, facts.role);
  memory_.noteManagesDescendants(node, has(facts.states, ATSPI_STATE_MANAGES_DESCENDANTS));
  visibility_.noteLook(node, facts);
  return facts;
}

ElementInfo Inspection::describeNode(const Element& node, const NodeFacts& facts, const InspectAnswers& answer,
                                     Deadline limit) {
  const auto extents = answer.extents.readInt32Quad();
  auto info = infoOf(facts, extents, visibility_.showsByStates(node, facts.states, limit));
  visibility_.hideUnshownText(node, extents, info, limit);
  // Settled by the control's relations (see `settleUnreadLabels`).
  info.labelUnread = !info.hidden && ControlLabels::mayLeaveLabelUnread(facts);
  if (const auto states = statesOf(answer.states)) rememberStates(node, *states);
  return info;
}

// The controls whose look says they may leave their labels unread are asked their relations, in one
// batch for them all; those that point at a label of their own have it read there.
void Inspection::settleUnreadLabels(std::span<const Element> elements, std::vector<ElementInfo>& infos,
                                    Deadline limit) {
  std::vector<std::size_t> controls;
  for (std::size_t index = 0; index < infos.size(); ++index) {
    if (infos[index].labelUnread) controls.push_back(index);
  }
  if (controls.empty()) return;
  bus::CallBatch relations(*connections_.accessibilityBus());
  std::vector<std::size_t> calls;
  calls.reserve(controls.size());
  for (const auto index : controls) calls.push_back(callRelationSet(relations, elements[index]));
  relations.wait(limit);
  for (std::size_t at = 0; at < controls.size(); ++at) {
    infos[controls[at]].labelUnread = ControlLabels::leavesLabelUnread(relations.reply(calls[at]));
  }
}

// Where each page node lies is noted once its frame is final: a document's may be its frame's, and
// a page's where its text lies.
void Inspection::noteFrames(std::span<const Element> elements, const std::vector<ElementInfo>& infos) {
  for (std::size_t index = 0; index < elements.size(); ++index)
    visibility_.noteFrame(elements[index], infos[index].frame);
}

void Inspection::rememberStates(const Element& element, const StateSet& states) {
  recentStates_.remember(element, RecentStates{states, Deadline::after(recentStatesSeconds)});
}

namespace {

// What is asked of a node once one of its properties has answered; `noCall` for nothing.
using FollowUp = std::size_t (*)(Connections& connections, bus::CallBatch& batch, const Element& node,
                                 const bus::Message& answer);

// Asks one property of each node in one batch, then, in a second batch, what `followUp` asks on
// each answer. The replies to the second, in the order of the nodes; empty where nothing was asked.
std::vector<bus::Message> askAfterProperty(Connections& connections, std::span<const Element> elements,
                                           const std::vector<std::size_t>& nodes, const char* interface,
                                           const char* property, FollowUp followUp, Deadline limit) {
  auto& bus = *connections.accessibilityBus();
  bus::CallBatch first(bus);
  std::vector<std::size_t> firstCalls;
  firstCalls.reserve(nodes.size());
  for (const auto index : nodes) firstCalls.push_back(callProperty(first, elements[index], interface, property));
  first.wait(limit);
  bus::CallBatch second(bus);
  std::vector<std::size_t> secondCalls;
  secondCalls.reserve(nodes.size());
  for (std::size_t at = 0; at < nodes.size(); ++at) {
    secondCalls.push_back(followUp(connections, second, elements[nodes[at]], first.reply(firstCalls[at])));
  }
  second.wait(limit);
  std::vector<bus::Message> replies;
  replies.reserve(nodes.size());
  for (const auto call : secondCalls) replies.push_back(second.reply(call));
  return replies;
}

// Where all of a page's text lies, asked once its count of characters has answered; nothing for a
// page without text.
std::size_t callPlaceOfText(Connections& /*connections*/, bus::CallBatch& batch, const Element& page,
                            const bus::Message& characterCount) {
  const auto count = characterCount.readVariantInt32();
  const bool holdsText = count && *count > 0;
  return holdsText ? callRangeExtents(batch, page, 0, *count) : bus::CallBatch::noCall;
}

// The extents of a node's parent, asked once its parent has answered; a parent in another
// application is not asked.
std::size_t callParentExtents(Connections& connections, bus::CallBatch& batch, const Element& node,
                              const bus::Message& parent) {
  const auto above = ownElementOf(connections, node, parent.readVariantReference());
  return above ? callExtents(batch, *above) : bus::CallBatch::noCall;
}

}  // namespace

// A document viewer's page is placed where its text lies: evince answers the extents of a page at
// another zoom than the one shown, and those of any page after the first far from where it shows,
// while the places of its characters are right. A page without text, or whose text has no place,
// keeps its own extents. Only a page that shows is asked: to place its text, evince lays out the
// whole page, which costs it a moment for each page, and seconds for a long document.
void Inspection::placePagesByTheirText(std::span<const Element> elements, const std::vector<std::size_t>& pages,
                                       std::vector<ElementInfo>& infos, Deadline limit) {
  if (pages.empty()) return;
  const auto places =
      askAfterProperty(connections_, elements, pages, textInterface, "CharacterCount", callPlaceOfText, limit);
  for (std::size_t at = 0; at < pages.size(); ++at) {
    const auto extents = places[at].readFourInt32();
    if (!extents || isOffScreen(extents) || hasNoArea(extents)) continue;
    infos[pages[at]].frame = frameOf(extents);
  }
}

// Firefox leaves a document's own extents unset; the frame that holds the document covers the same
// area, so the document takes its parent's rectangle.
void Inspection::fillDocumentFrames(std::span<const Element> elements, const std::vector<std::size_t>& documents,
                                    std::vector<ElementInfo>& infos, Deadline limit) {
  if (documents.empty()) return;
  const auto parentExtents =
      askAfterProperty(connections_, elements, documents, accessibleInterface, "Parent", callParentExtents, limit);
  for (std::size_t at = 0; at < documents.size(); ++at) {
    infos[documents[at]].frame = frameOf(parentExtents[at].readInt32Quad());
  }
}

}  // namespace tessaryn::desktop::atspi
