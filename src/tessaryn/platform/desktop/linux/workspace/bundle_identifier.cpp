#include "tessaryn/platform/desktop/linux/workspace/bundle_identifier.hpp"

#include <utility>

#include "tessaryn/foundation/text/case_mapping.hpp"

namespace tessaryn::desktop::workspace {

namespace {

// Linux names of the browsers, compared ignoring case, and the identifiers the browser rules know.
constexpr std::pair<std::string_view, std::string_view> browserNames[] = {
    {"chromium", "org.chromium.Chromium"},
    {"chromium-browser", "org.chromium.Chromium"},
    {"org.chromium.Chromium", "org.chromium.Chromium"},
    {"firefox", "org.mozilla.firefox"},
    {"firefox-esr", "org.mozilla.firefox"},
    {"org.mozilla.firefox", "org.mozilla.firefox"},
    {"google-chrome", "com.google.Chrome"},
    {"google-chrome-stable", "com.google.Chrome"},
    {"google-chrome-beta", "com.google.Chrome"},
    {"com.google.Chrome", "com.google.Chrome"},
    {"microsoft-edge", "com.microsoft.edgemac"},
    {"microsoft-edge-stable", "com.microsoft.edgemac"},
    {"microsoft-edge-beta", "com.microsoft.edgemac"},
    {"com.microsoft.Edge", "com.microsoft.edgemac"},
    {"brave-browser", "com.brave.Browser"},
    {"brave", "com.brave.Browser"},
    {"com.brave.Browser", "com.brave.Browser"},
    {"opera", "com.operasoftware.Opera"},
    {"com.opera.Opera", "com.operasoftware.Opera"},
};

}  // namespace

std::optional<std::string> bundleIdentifierFor(std::string_view name) {
  for (const auto& [linuxName, identifier] : browserNames) {
    if (equalsIgnoringCase(name, linuxName)) return std::string(identifier);
  }
  if (!isValidBundleIdentifier(name)) return std::nullopt;
  return std::string(name);
}

}  // namespace tessaryn::desktop::workspace
