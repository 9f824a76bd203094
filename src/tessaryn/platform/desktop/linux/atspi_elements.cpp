#include <algorithm>
#include <array>
#include <chrono>
#include <thread>

#include "tessaryn/platform/desktop/linux/atspi_calls.hpp"
#include "tessaryn/platform/desktop/linux/atspi_desktop.hpp"

namespace tessaryn::desktop {

using namespace atspi;

namespace {

// Ancestors passed over on the way up before the walk gives up.
constexpr int maximumWrapperSkips = 64;

// A group without a name, a landmark, or any way to act on it only wraps its children; deep trees
// are full of them, and walks up a limited number of ancestors must not spend their steps on them.
bool isAnonymousWrapper(const NodeFacts& facts, const std::optional<std::string>& name) {
  return roleOf(facts) == Role::group && subroleOf(facts) == Subrole::none && name.value_or("").empty() &&
         !has(facts.states, ATSPI_STATE_FOCUSABLE) && !has(facts.states, ATSPI_STATE_EDITABLE);
}

// A cell shows nothing of its text outside its own area, so one without width or height, as in a
// column that is hidden, shows nothing at all. Other nodes may show children beyond their area.
bool isEmptyCell(const NodeFacts& facts, const std::optional<std::array<std::int32_t, 4>>& extents) {
  return (facts.role == ATSPI_ROLE_TABLE_CELL || facts.role == ATSPI_ROLE_COLUMN_HEADER) && hasNoArea(extents);
}

ElementInfo infoOf(const NodeFacts& facts, const std::optional<std::array<std::int32_t, 4>>& extents) {
  ElementInfo info;
  info.role = roleOf(facts);
  if (info.role == Role::none) return info;
  info.subrole = subroleOf(facts);
  info.hidden = !has(facts.states, ATSPI_STATE_SHOWING) || isOffScreen(extents) || isEmptyCell(facts, extents);
  info.editable = has(facts.states, ATSPI_STATE_EDITABLE);
  info.focused = has(facts.states, ATSPI_STATE_FOCUSED);
  info.protectedContent = facts.role == ATSPI_ROLE_PASSWORD_TEXT;
  info.valueSettable = valueSettableOf(facts, info.role);
  info.frame = frameOf(extents);
  return info;
}

// A run of text takes the states of the node that holds it.
ElementInfo runInfoOf(const bus::BusMessage& states, const std::optional<std::array<std::int32_t, 4>>& extents) {
  ElementInfo info;
  const auto words = states.readUint32Array();
  if (!words || words->size() < 2) return info;
  const auto set = stateSetOf(*words);
  info.role = Role::staticText;
  info.hidden = !has(set, ATSPI_STATE_SHOWING) || isOffScreen(extents);
  info.editable = has(set, ATSPI_STATE_EDITABLE);
  info.frame = frameOf(extents);
  return info;
}

std::optional<std::string> urlOf(const bus::BusMessage& reply) {
  const auto attributes = reply.readStringMap();
  if (!attributes) return std::nullopt;
  // Firefox names the address "DocURL", Chromium "URI".
  for (const char* key : {"DocURL", "URI"}) {
    const auto found = attributes->find(key);
    if (found != attributes->end() && !found->second.empty()) return found->second;
  }
  return std::nullopt;
}

// The calls that resolve one node's children; `noCall` where a call was not needed.
struct ChildrenCalls {
  std::optional<std::uint32_t> role;
  std::size_t children = bus::CallBatch::noCall;
  std::size_t roleCall = bus::CallBatch::noCall;
  std::size_t text = bus::CallBatch::noCall;
  std::size_t lateText = bus::CallBatch::noCall;
  std::size_t probeText = bus::CallBatch::noCall;
};

bool hasNoChildren(const bus::BusMessage& reply) {
  const auto references = reply.readReferences();
  return references && references->empty();
}

// A text run or a text leaf has no children; any other node has those its reply lists, grouped by
// its text when it holds text runs. Nothing when the children could not be read.
std::optional<ResolvedChildren> childrenOf(const Element& element, const ChildrenCalls& call,
                                           const bus::CallBatch& batch, const std::optional<std::string>& text) {
  if (element.isTextRun() || (call.role && isTextLeaf(*call.role))) return ResolvedChildren{};
  const auto references = batch.reply(call.children).readReferences();
  if (!references) return std::nullopt;
  ResolvedChildren children;
  children.nodes = elementsOf(*references);
  const int count = static_cast<int>(children.nodes.size());
  if (text) {
    children.logical = logicalChildren(*text, count);
  } else {
    for (int child = 0; child < count; ++child) children.logical.push_back({child});
  }
  return children;
}

// Whether a text holds anything besides the U+FFFC of its children: Gecko's placeholder for a text
// leaves out all of the element's own characters.
bool hasOwnText(const std::optional<std::string>& text) {
  constexpr std::string_view object = "\xEF\xBF\xBC";
  if (!text) return false;
  for (std::size_t at = 0; at < text->size(); at += object.size()) {
    if (text->compare(at, object.size(), object) != 0) return true;
  }
  return false;
}

}  // namespace

std::optional<Element> AtspiDesktop::parent(const Element& element) {
  if (element.isTextRun()) return element.container();
  auto* bus = connections_.accessibilityBus();
  if (bus == nullptr || element.path == rootPath) return std::nullopt;
  const Deadline limit = connections_.deadline();
  Element current = element;
  for (int step = 0; step < maximumWrapperSkips; ++step) {
    bus::CallBatch up(*bus);
    const auto call = callProperty(up, current, accessibleInterface, "Parent");
    up.wait(limit);
    const auto above = elementOf(up.reply(call).readVariantReference());
    if (!above || above->busName == registryName || above->path == rootPath) return above;

    bus::CallBatch look(*bus);
    const auto role = callRole(look, *above);
    const auto states = callStates(look, *above);
    const auto attributes = callAttributes(look, *above);
    const auto name = callProperty(look, *above, accessibleInterface, "Name");
    look.wait(limit);
    const auto facts = factsOf(look.reply(role), look.reply(states), look.reply(attributes));
    if (!isAnonymousWrapper(facts, look.reply(name).readVariantString())) return above;
    current = *above;
  }
  return std::nullopt;
}

namespace atspi {

// The answers that make up one look at an element.
struct InspectAnswers {
  std::optional<std::uint32_t> knownRole;
  bus::BusMessage role;
  bus::BusMessage states;
  bus::BusMessage attributes;
  bus::BusMessage extents;  ///< Of the text range for a text run.
  bool attributesAsked = false;
};

}  // namespace atspi

namespace {

std::optional<std::uint32_t> roleAnswered(const InspectAnswers& answers) {
  return answers.knownRole ? answers.knownRole : answers.role.readUint32();
}

// Whether the answers about an element are placeholders (see `placeholderSettleSeconds`). Only the
// attributes of roles that they decide count: other roles may well have none.
bool holdsPlaceholder(const Element& element, const InspectAnswers& answers) {
  if (element.isTextRun()) return isPlaceholderRange(answers.extents.readFourInt32());
  if (isPlaceholderExtents(answers.extents.readInt32Quad())) return true;
  const auto role = roleAnswered(answers);
  if (!answers.attributesAsked || !role || !decidedByAttributes(*role)) return false;
  const auto attributes = answers.attributes.readStringMap();
  return attributes && attributes->empty();
}

}  // namespace

ElementInfo AtspiDesktop::inspect(const Element& element) { return inspect(std::span(&element, 1)).front(); }

std::vector<ElementInfo> AtspiDesktop::inspect(std::span<const Element> elements) {
  std::vector<ElementInfo> infos(elements.size());
  auto* bus = connections_.accessibilityBus();
  if (bus == nullptr) return infos;
  const Deadline limit = connections_.deadline();

  struct Calls {
    std::size_t role = bus::CallBatch::noCall, states = 0, attributes = bus::CallBatch::noCall, extents = 0;
  };
  bus::CallBatch batch(*bus);
  std::vector<Calls> calls;
  std::vector<InspectAnswers> answers(elements.size());
  calls.reserve(elements.size());
  for (std::size_t index = 0; index < elements.size(); ++index) {
    const Element& element = elements[index];
    if (element.isTextRun()) {
      const Element container = element.container();
      calls.push_back({.states = callStates(batch, container),
                       .extents = callRangeExtents(batch, container, element.runStart, element.runEnd)});
    } else if (const auto known = memory_.rememberedRole(element)) {
      // A node keeps its role, and only a few roles need attributes to be told apart.
      answers[index].knownRole = *known;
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
  batch.wait(limit);
  for (std::size_t index = 0; index < elements.size(); ++index) {
    auto& answer = answers[index];
    answer.role = batch.reply(calls[index].role);
    answer.states = batch.reply(calls[index].states);
    answer.attributes = batch.reply(calls[index].attributes);
    answer.extents = batch.reply(calls[index].extents);
  }
  settlePlaceholders(elements, answers, limit);

  std::vector<std::size_t> framelessDocuments;
  for (std::size_t index = 0; index < elements.size(); ++index) {
    const auto& answer = answers[index];
    if (elements[index].isTextRun()) {
      infos[index] = runInfoOf(answer.states, answer.extents.readFourInt32());
      continue;
    }
    const auto facts = answer.knownRole ? factsOf(*answer.knownRole, answer.states, answer.attributes)
                                        : factsOf(answer.role, answer.states, answer.attributes);
    infos[index] = infoOf(facts, answer.extents.readInt32Quad());
    memory_.rememberRole(elements[index], facts.role);
    if (infos[index].role != Role::none && !infos[index].frame && isDocumentRole(facts.role)) {
      framelessDocuments.push_back(index);
    }
  }
  fillDocumentFrames(elements, framelessDocuments, infos, limit);
  return infos;
}

// Asks again, after a growing pause, what page elements answered with placeholders, until every
// answer is real, the settling time has passed or the deadline comes. What stays a placeholder is
// taken as it is: no place, no attributes.
void AtspiDesktop::settlePlaceholders(std::span<const Element> elements, std::vector<atspi::InspectAnswers>& answers,
                                      Deadline limit) {
  std::vector<std::size_t> unsettled;
  for (std::size_t index = 0; index < elements.size(); ++index) {
    const Element& element = elements[index];
    const auto role = element.isTextRun() ? std::nullopt : roleAnswered(answers[index]);
    if (memory_.isPageNode(element.container(), role) && holdsPlaceholder(element, answers[index])) {
      unsettled.push_back(index);
    }
  }
  const Deadline settled = Deadline::after(std::min(placeholderSettleSeconds, limit.remainingSeconds()));
  for (double pause = firstPlaceholderPause; !unsettled.empty() && !settled.hasPassed(); pause *= 2) {
    std::this_thread::sleep_for(std::chrono::duration<double>(std::min(pause, settled.remainingSeconds())));
    bus::CallBatch again(*connections_.accessibilityBus());
    struct Calls {
      std::size_t states, attributes, extents;
    };
    std::vector<Calls> calls;
    calls.reserve(unsettled.size());
    for (const auto index : unsettled) {
      const Element& element = elements[index];
      const Element container = element.container();
      const auto extents = element.isTextRun() ? callRangeExtents(again, container, element.runStart, element.runEnd)
                                               : callExtents(again, element);
      const auto attributes = answers[index].attributesAsked ? callAttributes(again, element) : bus::CallBatch::noCall;
      calls.push_back({callStates(again, container), attributes, extents});
    }
    again.wait(limit);
    std::vector<std::size_t> still;
    for (std::size_t at = 0; at < unsettled.size(); ++at) {
      auto& answer = answers[unsettled[at]];
      // A question left unanswered keeps its first answer.
      if (const auto& states = again.reply(calls[at].states)) answer.states = states;
      if (const auto& attributes = again.reply(calls[at].attributes)) answer.attributes = attributes;
      if (const auto& extents = again.reply(calls[at].extents)) answer.extents = extents;
      if (holdsPlaceholder(elements[unsettled[at]], answer)) still.push_back(unsettled[at]);
    }
    unsettled = std::move(still);
  }
}

// Firefox leaves a document's own extents unset; the frame that holds the document covers the same
// area, so the document takes its parent's rectangle.
void AtspiDesktop::fillDocumentFrames(std::span<const Element> elements, const std::vector<std::size_t>& documents,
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

std::optional<std::string> AtspiDesktop::string(const Element& element, StringAttribute attribute) {
  return strings(std::span(&element, 1), attribute).front();
}

std::vector<std::optional<std::string>> AtspiDesktop::strings(std::span<const Element> elements,
                                                              StringAttribute attribute) {
  std::vector<std::optional<std::string>> values(elements.size());
  auto* bus = connections_.accessibilityBus();
  if (bus == nullptr) return values;
  bus::CallBatch batch(*bus);
  std::vector<std::size_t> calls;
  for (const auto& element : elements) {
    // A run of text has a value only; its container's name and address are the container's.
    const bool run = element.isTextRun();
    switch (attribute) {
      case StringAttribute::title:
        calls.push_back(run ? bus::CallBatch::noCall : callProperty(batch, element, accessibleInterface, "Name"));
        break;
      case StringAttribute::description:
        calls.push_back(run ? bus::CallBatch::noCall
                            : callProperty(batch, element, accessibleInterface, "Description"));
        break;
      case StringAttribute::value: {
        const auto target = textTargetOf(element);
        calls.push_back(callText(batch, target.container, target.start, target.end));
        break;
      }
      case StringAttribute::url:
        calls.push_back(run ? bus::CallBatch::noCall : callDocumentAttributes(batch, element));
        break;
    }
  }
  const Deadline limit = connections_.deadline();
  batch.wait(limit);
  for (std::size_t index = 0; index < elements.size(); ++index) {
    if (calls[index] == bus::CallBatch::noCall) continue;
    const auto& reply = batch.reply(calls[index]);
    switch (attribute) {
      case StringAttribute::title:
      case StringAttribute::description:
        values[index] = reply.readVariantString();
        break;
      case StringAttribute::value:
        values[index] = textWithoutObjects(reply, memory_.isGecko(elements[index].busName, limit));
        break;
      case StringAttribute::url:
        values[index] = urlOf(reply);
        break;
    }
  }
  return values;
}

// The children as the reader sees them (see `logicalChildren`), with the nodes' own children: one
// round trip when the nodes' roles are already known, else two.
std::vector<std::optional<ResolvedChildren>> AtspiDesktop::resolveChildren(std::span<const Element> elements,
                                                                           Deadline limit) {
  std::vector<std::optional<ResolvedChildren>> resolved(elements.size());
  auto* bus = connections_.accessibilityBus();
  if (bus == nullptr) return resolved;

  std::vector<ChildrenCalls> calls(elements.size());
  bus::CallBatch batch(*bus);
  for (std::size_t index = 0; index < elements.size(); ++index) {
    const Element& element = elements[index];
    if (element.isTextRun()) continue;
    auto& call = calls[index];
    call.role = memory_.rememberedRole(element);
    if (call.role && isTextLeaf(*call.role)) continue;
    call.children = callChildren(batch, element);
    if (!call.role) call.roleCall = callRole(batch, element);
    if (call.role && holdsTextRuns(*call.role)) call.text = callText(batch, element, 0, -1);
  }
  batch.wait(limit);

  // Nodes whose role was learnt only now, and nodes that turned out to have no children to carry
  // their text, need their text in a second round.
  bus::CallBatch texts(*bus);
  for (std::size_t index = 0; index < elements.size(); ++index) {
    auto& call = calls[index];
    if (!call.role && call.roleCall != bus::CallBatch::noCall) {
      call.role = batch.reply(call.roleCall).readUint32();
      if (call.role) memory_.rememberRole(elements[index], *call.role);
    }
    if (!call.role || call.children == bus::CallBatch::noCall || call.text != bus::CallBatch::noCall) continue;
    if (holdsTextRuns(*call.role) || (!isTextRole(*call.role) && hasNoChildren(batch.reply(call.children)))) {
      call.lateText = callText(texts, elements[index], 0, -1);
    } else if (!isTextRole(*call.role)) {
      // Only to learn whether the children carry the node's own text (see `notePassedOverTexts`).
      call.probeText = callText(texts, elements[index], 0, -1);
    }
  }
  texts.wait(limit);

  std::vector<std::optional<std::string>> textAnswers(elements.size());
  for (std::size_t index = 0; index < elements.size(); ++index) {
    const auto& call = calls[index];
    if (call.text != bus::CallBatch::noCall) textAnswers[index] = batch.reply(call.text).readString();
    if (call.lateText != bus::CallBatch::noCall) textAnswers[index] = texts.reply(call.lateText).readString();
  }
  settleTexts(elements, textAnswers, limit);

  std::vector<std::optional<std::string>> ownTexts(elements.size());
  for (std::size_t index = 0; index < elements.size(); ++index) {
    auto& children = resolved[index];
    children = childrenOf(elements[index], calls[index], batch, textAnswers[index]);
    if (children) memory_.rememberPageChildren(elements[index], children->nodes);
    const bool runsGiven = children && std::ranges::any_of(children->logical, &LogicalChild::isTextRun);
    if (!runsGiven) ownTexts[index] = std::move(textAnswers[index]);
    if (calls[index].probeText != bus::CallBatch::noCall) {
      ownTexts[index] = texts.reply(calls[index].probeText).readString();
    }
  }
  notePassedOverTexts(elements, ownTexts, resolved, limit);
  return resolved;
}

// A node's own text that is not given as text runs is carried only by children that repeat it as
// text of their own, as Chromium's static texts or a button's label do; any other children, such as the links on a
// document viewer's page, pass it over. The child that would hold its first piece tells which: its role is asked in one
// batch for all the nodes, and kept, since inspecting that child needs it anyway.
void AtspiDesktop::notePassedOverTexts(std::span<const Element> elements,
                                       std::span<const std::optional<std::string>> texts,
                                       std::span<const std::optional<ResolvedChildren>> resolved, Deadline limit) {
  struct Carrier {
    std::size_t node;
    Element child;
    std::size_t roleCall = bus::CallBatch::noCall;
  };
  std::vector<Carrier> carriers;
  bus::CallBatch roles(*connections_.accessibilityBus());
  for (std::size_t index = 0; index < elements.size(); ++index) {
    textPassedOver_.erase(elements[index]);
    const auto& text = texts[index];
    const auto& children = resolved[index];
    if (!text || !children) continue;
    const auto carrier = carrierOfOwnText(*text, static_cast<int>(children->nodes.size()));
    if (!carrier) continue;
    if (*carrier < 0) {
      notePassedOver(elements[index]);
      continue;
    }
    const Element& child = children->nodes[static_cast<std::size_t>(*carrier)];
    const bool known = memory_.rememberedRole(child).has_value();
    carriers.push_back({index, child, known ? bus::CallBatch::noCall : callRole(roles, child)});
  }
  roles.wait(limit);
  for (const auto& carrier : carriers) {
    if (carrier.roleCall != bus::CallBatch::noCall) {
      if (const auto role = roles.reply(carrier.roleCall).readUint32()) memory_.rememberRole(carrier.child, *role);
    }
    const auto role = memory_.rememberedRole(carrier.child);
    if (!role || !isTextRole(*role)) notePassedOver(elements[carrier.node]);
  }
}

void AtspiDesktop::notePassedOver(const Element& element) {
  if (textPassedOver_.size() >= maximumRememberedNodes) textPassedOver_.clear();
  textPassedOver_.insert(element);
}

bool AtspiDesktop::passesOverText(const Element& element) { return textPassedOver_.contains(element); }

// Until a Gecko application has given the text of a page element with characters of its own, it may
// be answering from a cache not yet filled, whose placeholder holds only the U+FFFC of the children:
// such texts are asked again after a growing pause, until they hold characters of their own or the
// settling time passes. An answer with characters of its own shows the cache filled; the texts
// asked again after that are taken as they come.
void AtspiDesktop::settleTexts(std::span<const Element> elements, std::vector<std::optional<std::string>>& texts,
                               Deadline limit) {
  std::vector<std::size_t> doubtful;
  bool filled = false;
  for (std::size_t index = 0; index < elements.size(); ++index) {
    const Element& element = elements[index];
    if (!texts[index] || textsFilled_.contains(element.busName) || !memory_.isPageNode(element, std::nullopt) ||
        !memory_.isGecko(element.busName, limit)) {
      continue;
    }
    if (hasOwnText(texts[index])) {
      filled = true;
    } else {
      doubtful.push_back(index);
    }
  }
  const Deadline settled = Deadline::after(std::min(placeholderSettleSeconds, limit.remainingSeconds()));
  for (double pause = firstPlaceholderPause; !doubtful.empty() && !settled.hasPassed(); pause *= 2) {
    const bool lastRound = filled;
    std::this_thread::sleep_for(std::chrono::duration<double>(std::min(pause, settled.remainingSeconds())));
    bus::CallBatch again(*connections_.accessibilityBus());
    std::vector<std::size_t> calls;
    calls.reserve(doubtful.size());
    for (const auto index : doubtful) calls.push_back(callText(again, elements[index], 0, -1));
    again.wait(limit);
    std::vector<std::size_t> still;
    for (std::size_t at = 0; at < doubtful.size(); ++at) {
      if (auto text = again.reply(calls[at]).readString()) texts[doubtful[at]] = std::move(text);
      if (hasOwnText(texts[doubtful[at]])) {
        filled = true;
      } else {
        still.push_back(doubtful[at]);
      }
    }
    doubtful = std::move(still);
    if (lastRound) break;
  }
  if (!filled) return;
  for (const auto& element : elements) {
    if (textsFilled_.size() >= maximumRememberedNodes) textsFilled_.clear();
    textsFilled_.insert(element.busName);
  }
}

std::optional<int> AtspiDesktop::childCount(const Element& element) {
  if (element.isTextRun()) return 0;
  const auto resolved = resolveChildren(std::span(&element, 1), connections_.deadline()).front();
  if (!resolved) return std::nullopt;
  return static_cast<int>(resolved->logical.size());
}

std::optional<std::vector<Element>> AtspiDesktop::children(const Element& element, int offset, int limit) {
  return children(std::span(&element, 1), offset, limit).front();
}

std::vector<std::optional<std::vector<Element>>> AtspiDesktop::children(std::span<const Element> elements, int offset,
                                                                        int limit) {
  std::vector<std::optional<std::vector<Element>>> pages(elements.size());
  if (offset < 0 || limit < 0) {
    for (auto& page : pages) page.emplace();
    return pages;
  }
  const auto resolved = resolveChildren(elements, connections_.deadline());
  for (std::size_t index = 0; index < elements.size(); ++index) {
    const auto& children = resolved[index];
    if (!children) continue;
    const Element& element = elements[index];
    auto& page = pages[index].emplace();
    const auto size = static_cast<int>(children->logical.size());
    for (int at = offset; at < size && at - offset < limit; ++at) {
      const auto& child = children->logical[static_cast<std::size_t>(at)];
      if (child.isTextRun()) {
        page.push_back(Element{element.busName, element.path, child.runStart, child.runEnd});
      } else {
        page.push_back(children->nodes[static_cast<std::size_t>(child.childIndex)]);
      }
    }
  }
  return pages;
}

// The text run of a container under a point, for containers whose text is offered in runs.
std::optional<Element> AtspiDesktop::textRunAt(const Element& container, Point point, Deadline limit) {
  const auto resolved = resolveChildren(std::span(&container, 1), limit).front();
  if (!resolved || std::ranges::none_of(resolved->logical, &LogicalChild::isTextRun)) return std::nullopt;
  auto* bus = connections_.accessibilityBus();
  bus::CallBatch batch(*bus);
  const auto call = callOffsetAtPoint(batch, container, point);
  batch.wait(limit);
  const auto offset = batch.reply(call).readInt32();
  if (!offset) return std::nullopt;
  for (const auto& child : resolved->logical) {
    if (child.isTextRun() && *offset >= child.runStart && *offset < child.runEnd) {
      return Element{container.busName, container.path, child.runStart, child.runEnd};
    }
  }
  return std::nullopt;
}

}  // namespace tessaryn::desktop
