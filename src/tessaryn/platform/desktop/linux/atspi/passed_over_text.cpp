#include "tessaryn/platform/desktop/linux/atspi/passed_over_text.hpp"

namespace tessaryn::desktop::atspi {

// A child that another application serves is never read, so whatever it shows is passed over.
// A node's own text that is not given as text runs is carried only by children that repeat it as
// text of their own, as Chromium's static texts or a button's label do; any other children, such as the links on a
// document viewer's page, pass it over. The child that would hold its first piece tells which: its role is asked in one
// batch for all the nodes, and kept, since inspecting that child needs it anyway.
void PassedOverText::note(std::span<const Element> elements, std::span<const std::optional<std::string>> texts,
                          std::span<const std::optional<ResolvedChildren>> resolved, Deadline limit) {
  struct Carrier {
    std::size_t node;
    Element child;
    std::size_t roleCall = bus::CallBatch::noCall;
  };
  std::vector<Carrier> carriers;
  bus::CallBatch roles(*connections_.accessibilityBus());
  for (std::size_t index = 0; index < elements.size(); ++index) {
    passedOver_.forget(elements[index]);
    const auto& text = texts[index];
    const auto& children = resolved[index];
    if (children && children->foreignChildren > 0) {
      notePassedOver(elements[index]);
      continue;
    }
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

void PassedOverText::notePassedOver(const Element& element) { passedOver_.remember(element); }

}  // namespace tessaryn::desktop::atspi
