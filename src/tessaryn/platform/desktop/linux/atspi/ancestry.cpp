#include "tessaryn/platform/desktop/linux/atspi/ancestry.hpp"

#include <string>

#include "tessaryn/platform/desktop/linux/atspi/calls.hpp"
#include "tessaryn/platform/desktop/linux/atspi/own_references.hpp"

namespace tessaryn::desktop::atspi {

namespace {

// Ancestors passed over on the way up before the walk gives up.
constexpr int maximumWrapperSkips = 64;

// A group without a name, a landmark, or any way to act on it only wraps its children; deep trees
// are full of them, and walks up a limited number of ancestors must not spend their steps on them.
bool isAnonymousWrapper(const NodeFacts& facts, const std::optional<std::string>& name) {
  return roleOf(facts) == Role::group && subroleOf(facts) == Subrole::none && name.value_or("").empty() &&
         !has(facts.states, ATSPI_STATE_FOCUSABLE) && !has(facts.states, ATSPI_STATE_EDITABLE);
}

// The node's parent as the application names it; nothing when it is not answered, or is not one of
// the application's own nodes.
std::optional<Element> askParent(Connections& connections, const Element& node, Deadline limit) {
  bus::CallBatch up(*connections.accessibilityBus());
  const auto call = callProperty(up, node, accessibleInterface, "Parent");
  up.wait(limit);
  return ownElementOf(connections, node, up.reply(call).readVariantReference());
}

// Whether a node is an anonymous wrapper, from its role, states, attributes and name asked together.
bool askIsAnonymousWrapper(bus::Connection& bus, const Element& node, Deadline limit) {
  bus::CallBatch look(bus);
  const auto role = callRole(look, node);
  const auto states = callStates(look, node);
  const auto attributes = callAttributes(look, node);
  const auto name = callProperty(look, node, accessibleInterface, "Name");
  look.wait(limit);
  const auto facts = factsOf(look.reply(role), look.reply(states), look.reply(attributes));
  return isAnonymousWrapper(facts, look.reply(name).readVariantString());
}

}  // namespace

std::optional<Element> Ancestry::parentOf(const Element& element) {
  if (element.isTextRun()) return element.container();
  auto* bus = connections_.accessibilityBus();
  if (bus == nullptr || element.path == rootPath) return std::nullopt;
  const Deadline limit = connections_.deadline();
  Element current = element;
  for (int step = 0; step < maximumWrapperSkips; ++step) {
    // Above the application's root, or in another application, there is no parent of its own.
    const auto above = askParent(connections_, current, limit);
    if (!above || above->path == rootPath) return above;
    if (!askIsAnonymousWrapper(*bus, *above, limit)) return above;
    current = *above;
  }
  return std::nullopt;
}

}  // namespace tessaryn::desktop::atspi
