#include "tessaryn/capture/document_locations.hpp"

#include "tessaryn/activity/policy/browser_content_policy.hpp"
#include "tessaryn/activity/sources/source_reference.hpp"
#include "tessaryn/activity/text/display_text.hpp"
#include "tessaryn/foundation/text/percent_encoding.hpp"

namespace tessaryn::ActivityTextReader {
namespace {

constexpr std::int64_t maximumTitleCharacters = 200;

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

bool isDocumentRoot(const NodeInspection& inspection, const Node& node) {
  if (inspection.info.isExcluded() || !inspection.bounds) return false;
  if (!desktop::intersection(*inspection.bounds, node.clip)) return false;
  return ActivityBrowserContentPolicy::isWebContentRole(inspection.info.role);
}

std::optional<LocatedDocument> locatedDocument(const std::optional<std::string>& value) {
  for (const std::string_view attribute : {documentAddressAttribute, windowDocumentAttribute}) {
    if (auto locator = documentLocator(value, attribute)) return LocatedDocument{attribute, std::move(*locator)};
  }
  return std::nullopt;
}

}  // namespace tessaryn::ActivityTextReader
