#include "tessaryn/platform/desktop/linux/atspi/node_memory.hpp"

#include "tessaryn/platform/desktop/linux/atspi/calls.hpp"
#include "tessaryn/platform/desktop/linux/atspi/own_references.hpp"

namespace tessaryn::desktop::atspi {

namespace {

// Ancestors followed up from a node to find whether a page holds it. Pages nest their dialogs
// deeper than a reader walks up, and a node is placed once for its life.
constexpr int maximumPlacementSteps = 128;

// The application's own node, or the registry's above it: the top of every tree.
bool isTreeTop(const Element& element) { return element.busName == registryName || element.path == rootPath; }

}  // namespace

NodeMemory::Remembered& NodeMemory::entryOf(const Element& element) {
  if (nodes_.makeRoomFor(element)) forgetDocuments();
  return nodes_.entry(element);
}

void NodeMemory::forgetDocuments() {
  documentNumbers_.clear();
  numberedDocuments_.clear();
}

const NodeMemory::Remembered* NodeMemory::foundEntry(const Element& element) const { return nodes_.find(element); }

void NodeMemory::rememberRole(const Element& element, std::uint32_t role) {
  if (role == ATSPI_ROLE_INVALID) return;
  entryOf(element).role = role;
}

void NodeMemory::noteManagesDescendants(const Element& element, bool manages) {
  if (!manages) {
    if (auto* entry = nodes_.find(element)) entry->managesDescendants = false;
    return;
  }
  entryOf(element).managesDescendants = true;
}

bool NodeMemory::managesDescendants(const Element& element) const {
  const auto* entry = foundEntry(element);
  return entry != nullptr && entry->managesDescendants;
}

std::optional<std::uint32_t> NodeMemory::rememberedRole(const Element& element) const {
  const auto* entry = foundEntry(element);
  return entry == nullptr ? std::nullopt : entry->role;
}

bool NodeMemory::mayHoldTextAndChildren(const Element& element, std::optional<std::uint32_t> knownRole) const {
  if (element.isTextRun()) return false;
  if (const auto* entry = foundEntry(element); entry != nullptr && entry->holdsChildren) return false;
  return !knownRole || holdsOwnText(*knownRole);
}

void NodeMemory::rememberChildHolding(const Element& element, bool holds) { entryOf(element).holdsChildren = holds; }

bool NodeMemory::holdsChildren(const Element& element) const {
  const auto* entry = foundEntry(element);
  return entry != nullptr && entry->holdsChildren.value_or(false);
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
  const auto* entry = foundEntry(element);
  if (entry == nullptr) return false;
  return entry->listedBy.has_value() || (entry->role && isDocumentRole(*entry->role));
}

void NodeMemory::rememberPageChildren(const Element& parent, const std::vector<Element>& children) {
  if (!isPageNode(parent, std::nullopt)) return;
  const bool drawn = isInDrawing(parent);
  const auto document = documentOf(parent);
  if (nodes_.makeRoomForMany(children.size())) forgetDocuments();
  const auto number = document ? documentNumber(*document) : 0;
  for (const auto& child : children) {
    auto& entry = nodes_.entry(child);
    entry.listedBy = parent;
    entry.document = number;
    entry.inDrawing = entry.inDrawing || drawn;
  }
}

std::uint64_t NodeMemory::documentNumber(const Element& document) {
  const auto [known, added] = documentNumbers_.try_emplace(document, lastDocumentNumber_ + 1);
  if (added) {
    lastDocumentNumber_ = known->second;
    numberedDocuments_.emplace(known->second, document);
  }
  return known->second;
}

std::optional<Element> NodeMemory::listedBy(const Element& element) const {
  const auto* entry = foundEntry(element);
  return entry == nullptr ? std::nullopt : entry->listedBy;
}

std::optional<Element> NodeMemory::documentOf(const Element& element) const {
  const auto* entry = foundEntry(element);
  if (entry == nullptr) return std::nullopt;
  if (entry->role && isDocumentRole(*entry->role)) return element;
  const auto document = numberedDocuments_.find(entry->document);
  if (document == numberedDocuments_.end()) return std::nullopt;
  return document->second;
}

bool NodeMemory::liesInPage(const Element& element, Deadline limit) {
  const Element node = element.isTextRun() ? element.container() : element;
  if (isPageNode(node, std::nullopt)) return true;
  if (const auto* entry = foundEntry(node); entry != nullptr && entry->placedInPage) return *entry->placedInPage;
  const auto placed = followParentsToPage(node, limit);
  if (placed) entryOf(node).placedInPage = placed;
  return placed.value_or(false);
}

// The parents of the node, followed up with one round trip each: the question of a parent's role
// goes with that of its own parent. True at a document or at a node known to lie in a page, false
// at the top of the tree or at a parent in another application, which is never followed; nothing
// when an answer is missing or the steps run out.
std::optional<bool> NodeMemory::followParentsToPage(const Element& element, Deadline limit) {
  auto* bus = connections_.accessibilityBus();
  if (bus == nullptr) return std::nullopt;
  bus::CallBatch first(*bus);
  const auto firstParent = callProperty(first, element, accessibleInterface, "Parent");
  first.wait(limit);
  const auto named = referenceIn(connections_, element, first.reply(firstParent).readVariantReference());
  if (named.foreign) return false;
  auto above = named.element;
  for (int step = 0; above && step < maximumPlacementSteps; ++step) {
    if (isTreeTop(*above)) return false;
    const auto knownRole = rememberedRole(*above);
    if (isPageNode(*above, knownRole)) return true;
    bus::CallBatch look(*bus);
    const auto roleCall = knownRole ? bus::CallBatch::noCall : callRole(look, *above);
    const auto parentCall = callProperty(look, *above, accessibleInterface, "Parent");
    look.wait(limit);
    const auto role = knownRole ? knownRole : look.reply(roleCall).readUint32();
    if (!role) return std::nullopt;
    rememberRole(*above, *role);
    if (isDocumentRole(*role)) return true;
    if (*role == ATSPI_ROLE_APPLICATION) return false;
    const auto parent = referenceIn(connections_, *above, look.reply(parentCall).readVariantReference());
    if (parent.foreign) return false;
    above = parent.element;
  }
  return std::nullopt;
}

void NodeMemory::rememberDrawing(const Element& element) { entryOf(element).inDrawing = true; }

bool NodeMemory::isInDrawing(const Element& element) const {
  const auto* entry = foundEntry(element);
  return entry != nullptr && entry->inDrawing;
}

void NodeMemory::rememberRunText(const Element& container, const std::optional<std::string>& text) {
  if (!text) {
    runTexts_.forget(container);
    return;
  }
  runTexts_.remember(container, *text);
}

const std::string* NodeMemory::rememberedRunText(const Element& container) const { return runTexts_.find(container); }

const NodeMemory::Toolkit& NodeMemory::toolkit(const std::string& busName, Deadline limit) {
  if (const auto* known = toolkits_.find(busName)) return *known;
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
  return toolkits_.entry(busName) = Toolkit{std::move(*named), batch.reply(version).readVariantString().value_or("")};
}

bool NodeMemory::isGecko(const std::string& busName, Deadline limit) {
  // Gecko names itself so in every application built on it.
  return toolkit(busName, limit).name == "Gecko";
}

}  // namespace tessaryn::desktop::atspi
