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

bool NodeMemory::mayHoldTextAndChildren(const Element& element, std::optional<std::uint32_t> knownRole) const {
  if (element.isTextRun() || childHolders_.contains(element)) return false;
  return !knownRole || holdsOwnText(*knownRole);
}

void NodeMemory::rememberChildHolding(const Element& element, bool holds) {
  if (childHolders_.size() >= maximumRememberedNodes) childHolders_.clear();
  childHolders_[element] = holds;
}

bool NodeMemory::holdsChildren(const Element& element) const {
  const auto known = childHolders_.find(element);
  return known != childHolders_.end() && known->second;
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

void NodeMemory::rememberRunText(const Element& container, const std::optional<std::string>& text) {
  if (!text) {
    runTexts_.erase(container);
    return;
  }
  if (runTexts_.size() >= maximumRememberedNodes) runTexts_.clear();
  runTexts_.insert_or_assign(container, *text);
}

const std::string* NodeMemory::rememberedRunText(const Element& container) const {
  const auto found = runTexts_.find(container);
  return found == runTexts_.end() ? nullptr : &found->second;
}

const NodeMemory::Toolkit& NodeMemory::toolkit(const std::string& busName, Deadline limit) {
  if (const auto known = toolkits_.find(busName); known != toolkits_.end()) return known->second;
  static const Toolkit unknown;
  auto* bus = connections_.accessibilityBus();
  if (bus == nullptr) return unknown;
  const Element root{busName, rootPath};
  bus::CallBatch batch(*bus);
  const auto name = callProperty(batch, root, applicationInterface, "ToolkitName");
  const auto version = callProperty(batch, root, applicationInterface, "Version");
  batch.wait(limit);
  auto named = batch.reply(name).readVariantString();
  // An application that did not answer is asked again next time.
  if (!named) return unknown;
  if (toolkits_.size() >= maximumRememberedNodes) toolkits_.clear();
  return toolkits_[busName] = Toolkit{std::move(*named), batch.reply(version).readVariantString().value_or("")};
}

bool NodeMemory::isGecko(const std::string& busName, Deadline limit) {
  // Gecko names itself so in every application built on it.
  return toolkit(busName, limit).name == "Gecko";
}

}  // namespace tessaryn::desktop::atspi
