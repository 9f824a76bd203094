#include <algorithm>
#include <array>

#include "tessaryn/foundation/text/utf8.hpp"
#include "tessaryn/platform/desktop/linux/atspi/calls.hpp"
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

std::optional<std::string> urlOf(const bus::Message& reply) {
  const auto attributes = reply.readStringMap();
  if (!attributes) return std::nullopt;
  // Firefox names the address "DocURL", Chromium "URI".
  for (const char* key : {"DocURL", "URI"}) {
    const auto found = attributes->find(key);
    if (found != attributes->end() && !found->second.empty()) return found->second;
  }
  return std::nullopt;
}

// Whether a text read with one code point more than is read at once holds that one.
bool isLongerThanRead(const std::string& text) {
  const auto most = static_cast<std::size_t>(longestTextRead);
  return text.size() > most && codePointCount(text) > most;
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

ElementInfo AtspiDesktop::inspect(const Element& element) { return inspect(std::span(&element, 1)).front(); }

std::vector<ElementInfo> AtspiDesktop::inspect(std::span<const Element> elements) {
  return inspection_.inspect(elements);
}

std::optional<std::string> AtspiDesktop::string(const Element& element, StringAttribute attribute) {
  return strings(std::span(&element, 1), attribute).front();
}

// Where each read of a value ends: one code point more than is read at once, which tells a text
// that goes on past it. A Gecko text whose end is not known is measured first, in one batch; one
// that cannot be measured is read to its end.
std::vector<std::optional<int>> AtspiDesktop::valueEnds(std::span<const Element> elements) {
  std::vector<std::optional<int>> ends(elements.size());
  bus::CallBatch counts(*connections_.accessibilityBus());
  std::vector<std::size_t> calls(elements.size(), bus::CallBatch::noCall);
  const Deadline limit = connections_.deadline();
  for (std::size_t index = 0; index < elements.size(); ++index) {
    const auto target = textTargetOf(elements[index]);
    if (mustMeasureBeforeBoundedRead(target, memory_.isGecko(target.container.busName, limit))) {
      calls[index] = callProperty(counts, target.container, textInterface, "CharacterCount");
    } else {
      ends[index] = boundedEnd(target, longestTextRead + 1);
    }
  }
  if (std::ranges::all_of(calls, [](std::size_t call) { return call == bus::CallBatch::noCall; })) return ends;
  counts.wait(limit);
  for (std::size_t index = 0; index < elements.size(); ++index) {
    if (calls[index] == bus::CallBatch::noCall) continue;
    const auto count = counts.reply(calls[index]).readVariantInt32();
    if (!count || *count < 0) continue;
    const auto target = textTargetOf(elements[index]);
    ends[index] = std::min(*count, boundedEnd(target, longestTextRead + 1));
  }
  return ends;
}

std::vector<std::optional<std::string>> AtspiDesktop::strings(std::span<const Element> elements,
                                                              StringAttribute attribute) {
  std::vector<std::optional<std::string>> values(elements.size());
  auto* bus = connections_.accessibilityBus();
  if (bus == nullptr) return values;
  const std::vector<std::optional<int>> ends =
      attribute == StringAttribute::value ? valueEnds(elements) : std::vector<std::optional<int>>(elements.size());
  bus::CallBatch batch(*bus);
  std::vector<std::size_t> calls;
  for (std::size_t index = 0; index < elements.size(); ++index) {
    const Element& element = elements[index];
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
        calls.push_back(callText(batch, target.container, target.start, ends[index].value_or(-1)));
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
        // A name comes as one string, which the bus brings whole; one too long to keep is not copied.
        values[index] = reply.readVariantString(longestTextRead);
        break;
      case StringAttribute::value: {
        auto value = textWithoutObjects(reply, memory_.isGecko(elements[index].busName, limit));
        if (value && isLongerThanRead(*value)) value.reset();
        values[index] = std::move(value);
        break;
      }
      case StringAttribute::url:
        values[index] = urlOf(reply);
        break;
    }
  }
  return values;
}

// The application's own count of the node's children, with the text runs beside them, so that a
// list of children shorter than the count shows that some were left out. Where the count cannot be
// read, or the list has grown past it, the list is the count.
std::optional<int> AtspiDesktop::childCount(const Element& element) {
  if (element.isTextRun()) return 0;
  const Deadline limit = connections_.deadline();
  const auto resolved = children_.resolve(std::span(&element, 1), limit).front();
  if (!resolved) return std::nullopt;
  const auto listed = static_cast<int>(resolved->logical.size());
  auto* bus = connections_.accessibilityBus();
  if (bus == nullptr) return listed;
  const auto counted = askIntProperty(*bus, element, accessibleInterface, "ChildCount", limit);
  const auto nodes = static_cast<int>(resolved->nodes.size());
  if (!counted || *counted <= nodes) return listed;
  return listed - nodes + *counted;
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
  const auto resolved = children_.resolve(elements, connections_.deadline());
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
  const auto resolved = children_.resolve(std::span(&container, 1), limit).front();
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

std::optional<std::vector<Element>> AtspiDesktop::visibleChildren(const Element& element, const Rect& visibleArea) {
  auto children = inView_.of(element, visibleArea);
  // A table's own text is read with its whole list only; the cells found carry what it shows.
  if (children) passedOver_.forget(element);
  return children;
}

bool AtspiDesktop::passesOverText(const Element& element) { return passedOver_.passesOver(element); }

}  // namespace tessaryn::desktop
