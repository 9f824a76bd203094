#include <algorithm>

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

ElementInfo infoOf(const NodeFacts& facts, std::optional<Rect> frame) {
  ElementInfo info;
  info.role = roleOf(facts);
  if (info.role == Role::none) return info;
  info.subrole = subroleOf(facts);
  info.hidden = !has(facts.states, ATSPI_STATE_SHOWING);
  info.editable = has(facts.states, ATSPI_STATE_EDITABLE);
  info.focused = has(facts.states, ATSPI_STATE_FOCUSED);
  info.protectedContent = facts.role == ATSPI_ROLE_PASSWORD_TEXT;
  info.valueSettable = valueSettableOf(facts, info.role);
  info.frame = frame;
  return info;
}

// A run of text takes the states of the node that holds it.
ElementInfo runInfoOf(const bus::BusMessage& states, std::optional<Rect> frame) {
  ElementInfo info;
  const auto words = states.readUint32Array();
  if (!words || words->size() < 2) return info;
  const auto set = stateSetOf(*words);
  info.role = Role::staticText;
  info.hidden = !has(set, ATSPI_STATE_SHOWING);
  info.editable = has(set, ATSPI_STATE_EDITABLE);
  info.frame = frame;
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

}  // namespace

std::optional<Element> AtspiDesktop::parent(const Element& element) {
  if (element.isTextRun()) return element.container();
  auto* bus = accessibilityBus();
  if (bus == nullptr || element.path == rootPath) return std::nullopt;
  const Deadline limit = deadline();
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

ElementInfo AtspiDesktop::inspect(const Element& element) { return inspect(std::span(&element, 1)).front(); }

std::vector<ElementInfo> AtspiDesktop::inspect(std::span<const Element> elements) {
  std::vector<ElementInfo> infos(elements.size());
  auto* bus = accessibilityBus();
  if (bus == nullptr) return infos;
  const Deadline limit = deadline();

  struct Calls {
    std::size_t role = 0, states = 0, attributes = 0, extents = 0;
  };
  bus::CallBatch batch(*bus);
  std::vector<Calls> calls;
  calls.reserve(elements.size());
  for (const auto& element : elements) {
    if (element.isTextRun()) {
      const Element container = element.container();
      calls.push_back(
          {0, callStates(batch, container), 0, callRangeExtents(batch, container, element.runStart, element.runEnd)});
    } else {
      calls.push_back({callRole(batch, element), callStates(batch, element), callAttributes(batch, element),
                       callExtents(batch, element)});
    }
  }
  batch.wait(limit);

  std::vector<std::size_t> framelessDocuments;
  for (std::size_t index = 0; index < elements.size(); ++index) {
    const auto& call = calls[index];
    if (elements[index].isTextRun()) {
      infos[index] = runInfoOf(batch.reply(call.states), frameOf(batch.reply(call.extents).readFourInt32()));
      continue;
    }
    const auto facts = factsOf(batch.reply(call.role), batch.reply(call.states), batch.reply(call.attributes));
    infos[index] = infoOf(facts, frameOf(batch.reply(call.extents).readInt32Quad()));
    rememberRole(elements[index], facts.role);
    if (infos[index].role != Role::none && !infos[index].frame && isDocumentRole(facts.role)) {
      framelessDocuments.push_back(index);
    }
  }
  fillDocumentFrames(elements, framelessDocuments, infos, limit);
  return infos;
}

// Firefox leaves a document's own extents unset; the frame that holds the document covers the same
// area, so the document takes its parent's rectangle.
void AtspiDesktop::fillDocumentFrames(std::span<const Element> elements, const std::vector<std::size_t>& documents,
                                      std::vector<ElementInfo>& infos, Deadline limit) {
  if (documents.empty()) return;
  auto* bus = accessibilityBus();
  bus::CallBatch up(*bus);
  std::vector<std::size_t> parents;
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

void AtspiDesktop::rememberRole(const Element& element, std::uint32_t role) {
  if (role == ATSPI_ROLE_INVALID) return;
  if (roles_.size() >= maximumRememberedRoles) roles_.clear();
  roles_[element] = role;
}

std::optional<std::string> AtspiDesktop::string(const Element& element, StringAttribute attribute) {
  return strings(std::span(&element, 1), attribute).front();
}

std::vector<std::optional<std::string>> AtspiDesktop::strings(std::span<const Element> elements,
                                                              StringAttribute attribute) {
  std::vector<std::optional<std::string>> values(elements.size());
  auto* bus = accessibilityBus();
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
  batch.wait(deadline());
  for (std::size_t index = 0; index < elements.size(); ++index) {
    if (calls[index] == bus::CallBatch::noCall) continue;
    const auto& reply = batch.reply(calls[index]);
    switch (attribute) {
      case StringAttribute::title:
      case StringAttribute::description:
        values[index] = reply.readVariantString();
        break;
      case StringAttribute::value:
        values[index] = textWithoutObjects(reply);
        break;
      case StringAttribute::url:
        values[index] = urlOf(reply);
        break;
    }
  }
  return values;
}

// The children as the reader sees them (see `logicalChildren`), with the node's own children, in
// one round trip when the node's role is already known, else two.
std::optional<ResolvedChildren> AtspiDesktop::resolveChildren(const Element& element, Deadline limit) {
  auto* bus = accessibilityBus();
  if (bus == nullptr) return std::nullopt;
  const auto known = roles_.find(element);
  std::optional<std::uint32_t> role;
  if (known != roles_.end()) role = known->second;

  bus::CallBatch batch(*bus);
  const auto children = callChildren(batch, element);
  const auto roleCall = role ? bus::CallBatch::noCall : callRole(batch, element);
  const bool textAsked = role && holdsTextRuns(*role);
  const auto textCall = textAsked ? callText(batch, element, 0, -1) : bus::CallBatch::noCall;
  batch.wait(limit);

  const auto references = batch.reply(children).readReferences();
  if (!references) return std::nullopt;
  ResolvedChildren resolved;
  resolved.nodes = elementsOf(*references);
  if (!role) {
    role = batch.reply(roleCall).readUint32();
    if (role) rememberRole(element, *role);
  }
  std::optional<std::string> text;
  if (textAsked) {
    text = batch.reply(textCall).readString();
  } else if (role && holdsTextRuns(*role)) {
    bus::CallBatch more(*bus);
    const auto call = callText(more, element, 0, -1);
    more.wait(limit);
    text = more.reply(call).readString();
  }
  const int count = static_cast<int>(resolved.nodes.size());
  if (text) {
    resolved.logical = logicalChildren(*text, count);
  } else {
    for (int index = 0; index < count; ++index) resolved.logical.push_back({index});
  }
  return resolved;
}

std::optional<int> AtspiDesktop::childCount(const Element& element) {
  if (element.isTextRun()) return 0;
  const auto resolved = resolveChildren(element, deadline());
  if (!resolved) return std::nullopt;
  return static_cast<int>(resolved->logical.size());
}

std::optional<std::vector<Element>> AtspiDesktop::children(const Element& element, int offset, int limit) {
  if (element.isTextRun() || offset < 0 || limit < 0) return std::vector<Element>{};
  const auto resolved = resolveChildren(element, deadline());
  if (!resolved) return std::nullopt;
  std::vector<Element> page;
  const auto size = static_cast<int>(resolved->logical.size());
  for (int index = offset; index < size && index - offset < limit; ++index) {
    const auto& child = resolved->logical[static_cast<std::size_t>(index)];
    if (child.isTextRun()) {
      page.push_back(Element{element.busName, element.path, child.runStart, child.runEnd});
    } else {
      page.push_back(resolved->nodes[static_cast<std::size_t>(child.childIndex)]);
    }
  }
  return page;
}

// The text run of a container under a point, for containers whose text is offered in runs.
std::optional<Element> AtspiDesktop::textRunAt(const Element& container, Point point, Deadline limit) {
  const auto resolved = resolveChildren(container, limit);
  if (!resolved || std::ranges::none_of(resolved->logical, &LogicalChild::isTextRun)) return std::nullopt;
  auto* bus = accessibilityBus();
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
