#include "tessaryn/activity/sources/document_context.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "tessaryn/activity/sources/source_reference.hpp"
#include "tessaryn/activity/text/display_text.hpp"
#include "tessaryn/foundation/text/case_mapping.hpp"
#include "tessaryn/foundation/text/graphemes.hpp"

namespace tessaryn {
namespace {

constexpr auto conversationApps =
    std::to_array<std::string_view>({"com.openai.codex", "com.openai.chat", "com.anthropic.claudefordesktop"});

}  // namespace

bool ActivityDocumentContext::isValid() const {
  if (id.empty() || hasMoreCharactersThan(id, maximumIDCharacters)) return false;
  if (ActivityDisplayText::truncate(title, maximumTitleCharacters) != title) return false;
  return !locator || ActivitySourceReference::normalizedLocator(*locator) == *locator;
}

bool ActivityDocumentContext::isConversationApp(std::string_view bundleID) {
  const std::string id = lowercased(bundleID);
  return std::find(conversationApps.begin(), conversationApps.end(), id) != conversationApps.end();
}

}  // namespace tessaryn
