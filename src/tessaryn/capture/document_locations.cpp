#include "tessaryn/capture/document_locations.hpp"

#include "tessaryn/activity/policy/browser_content_policy.hpp"
#include "tessaryn/activity/sources/source_reference.hpp"
#include "tessaryn/activity/text/display_text.hpp"
#include "tessaryn/capture/text_reader_state.hpp"
#include "tessaryn/foundation/text/percent_encoding.hpp"

namespace tessaryn::ActivityTextReader {
namespace {

// Lookups of document addresses in one read; the counter starts at 1.
constexpr int lastDocumentLookup = 7;
constexpr std::int64_t maximumTitleCharacters = 200;

bool isDocumentRoot(const NodeInspection& inspection, const Node& node) {
  if (inspection.info.isExcluded() || !inspection.bounds) return false;
  if (!desktop::intersection(*inspection.bounds, node.clip)) return false;
  return ActivityBrowserContentPolicy::isWebContentRole(inspection.info.role);
}

// The address of a document root, tried as a page address and then as a window's document.
std::optional<std::string> lookUpLocator(ActivityReadState& state, const desktop::Element& root) {
  if (state.documentLookups > lastDocumentLookup) return std::nullopt;
  ++state.documentLookups;
  const auto value = state.access.desktop().string(root, desktop::StringAttribute::url);
  for (const std::string_view attribute : {documentAddressAttribute, windowDocumentAttribute}) {
    if (auto locator = documentLocator(value, attribute)) {
      state.locators.push_back(*locator);
      state.sourceLocations.push_back({root, std::string(attribute), *locator});
      return locator;
    }
  }
  return std::nullopt;
}

void becomeDocumentRoot(ActivityReadState& state, const Node& node, NodeInspection& inspection) {
  const auto locator = lookUpLocator(state, node.element);
  const std::string title = state.access.desktop().string(node.element, desktop::StringAttribute::title).value_or("");
  state.documentTitles.push_back({node.element, title});
  // The chat applications show conversations; their own frames are not documents with titles.
  if (ActivityDocumentContext::isConversationApp(state.bundleID) && !node.insidePage) {
    inspection.info.documentContext = documentContext(state.pid, node.element, "", std::nullopt);
  } else {
    inspection.info.documentContext = documentContext(state.pid, node.element, title, locator);
  }
}

}  // namespace

std::optional<std::string> documentLocator(const std::optional<std::string>& value, std::string_view attribute) {
  if (!value) return std::nullopt;
  if (attribute == windowDocumentAttribute && value->starts_with('/')) {
    return ActivitySourceReference::normalizedLocator("file://" + percentEncoded(*value, UrlPart::path));
  }
  return ActivitySourceReference::normalizedLocator(*value);
}

ActivityDocumentContext documentContext(std::int32_t pid, const desktop::Element& root, std::string_view title,
                                        const std::optional<std::string>& locator) {
  ActivityDocumentContext context;
  context.id = std::to_string(pid) + ":" + std::to_string(std::hash<desktop::Element>{}(root));
  context.title = ActivityDisplayText::truncate(title, maximumTitleCharacters);
  if (locator) context.locator = ActivitySourceReference::normalizedLocator(*locator);
  return context;
}

NodeInspection documentInspection(ActivityReadState& state, const Node& node) {
  if (const auto cached = state.inspections.find(node.element); cached != state.inspections.end()) {
    return cached->second;
  }
  NodeInspection inspected = inspection(node.element, state.access.inspect(node.element));
  inspected.info.documentContext = node.documentContext;
  if (isDocumentRoot(inspected, node)) becomeDocumentRoot(state, node, inspected);
  state.inspections.emplace(node.element, inspected);
  return inspected;
}

}  // namespace tessaryn::ActivityTextReader
