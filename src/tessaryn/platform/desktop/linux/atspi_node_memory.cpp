#include "tessaryn/platform/desktop/linux/atspi_node_memory.hpp"

#include "tessaryn/platform/desktop/linux/atspi_calls.hpp"

namespace tessaryn::desktop::atspi {

void NodeMemory::rememberRole(const Element& element, std::uint32_t role) {
  if (role == ATSPI_ROLE_INVALID) return;
  if (roles_.size() >= maximumRememberedNodes) roles_.clear();
  roles_[element] = role;
}

void NodeMemory::noteManagesDescendants(const Element& element, bool manages) {
  if (!manages) {
    managing_.erase(element);
    return;
  }
  if (managing_.size() >= maximumRememberedNodes) managing_.clear();
  managing_.insert(element);
}

std::optional<std::uint32_t> NodeMemory::rememberedRole(const Element& element) const {
  const auto known = roles_.find(element);
  if (known == roles_.end()) return std::nullopt;
  return known->second;
}

bool NodeMemory::isDocument(const Element& element, Deadline limit) {
  if (const auto known = rememberedRole(element)) return isDocumentRole(*known);
  bus::CallBatch batch(*connections_.accessibilityBus());
  const auto call = callRole(batch, element);
  batch.wait(limit);
  const auto role = batch.reply(call).readUint32();
  if (!role) return false;
  rememberRole(element, *role);
  return isDocumentRole(*role);
}

bool NodeMemory::isPageNode(const Element& element, std::optional<std::uint32_t> role) const {
  if (role && isDocumentRole(*role)) return true;
  if (const auto known = rememberedRole(element); known && isDocumentRole(*known)) return true;
  return pageNodes_.contains(element);
}

void NodeMemory::rememberPageChildren(const Element& parent, const std::vector<Element>& children) {
  if (!isPageNode(parent, std::nullopt)) return;
  if (pageNodes_.size() + children.size() > maximumRememberedNodes) pageNodes_.clear();
  pageNodes_.insert(children.begin(), children.end());
}

bool NodeMemory::isGecko(const std::string& busName, Deadline limit) {
  if (const auto known = gecko_.find(busName); known != gecko_.end()) return known->second;
  auto* bus = connections_.accessibilityBus();
  if (bus == nullptr) return false;
  bus::CallBatch batch(*bus);
  const auto call = callProperty(batch, Element{busName, rootPath}, applicationInterface, "ToolkitName");
  batch.wait(limit);
  const auto toolkit = batch.reply(call).readVariantString();
  if (!toolkit) return false;
  if (gecko_.size() >= maximumRememberedNodes) gecko_.clear();
  // Gecko names itself so in every application built on it.
  const bool gecko = *toolkit == "Gecko";
  gecko_[busName] = gecko;
  return gecko;
}

}  // namespace tessaryn::desktop::atspi
