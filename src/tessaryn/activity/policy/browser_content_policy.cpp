#include "tessaryn/activity/policy/browser_content_policy.hpp"

#include <algorithm>
#include <array>

#include "tessaryn/foundation/core/one_of.hpp"
#include "tessaryn/foundation/text/case_mapping.hpp"
#include "tessaryn/foundation/text/regex.hpp"
#include "tessaryn/foundation/text/white_space.hpp"

namespace tessaryn::ActivityBrowserContentPolicy {
namespace {

constexpr auto knownBrowsers = std::to_array<std::string_view>(
    {"com.google.chrome", "com.apple.safari", "org.mozilla.firefox", "com.microsoft.edgemac", "com.brave.browser",
     "org.chromium.chromium", "company.thebrowser.browser", "com.operasoftware.opera"});

using Role = ActivityRole;

constexpr auto webContentRoles = std::to_array({Role::webArea, Role::document});
/// An ancestor that ends the search for a page: the node is in the browser's own bars or menus.
constexpr auto chromeStops = std::to_array({Role::toolbar, Role::menuBar, Role::menu});
constexpr auto browserChromeRoles =
    std::to_array({Role::toolbar, Role::menuBar, Role::menu, Role::tab, Role::comboBox, Role::textField,
                   Role::searchField, Role::staticText, Role::textArea});
constexpr std::size_t maximumAncestors = 24;

constexpr auto addressBarPlaceholders = std::to_array<std::string_view>(
    {"Search Google or type a URL", "Search or enter address", "Search with Google or enter address"});

const Regex& historySuggestion() {
  static const Regex pattern(R"((?i)\blocation from history, press tab then enter to remove suggestion[.,])");
  return pattern;
}

const Regex& addressLikeText() {
  static const Regex pattern(
      R"((?i)(?:https?://|\b(?:localhost|[0-9]{1,3}(?:\.[0-9]{1,3}){3})(?::[0-9]+)?[/ ]|\b[a-z0-9.-]+\.[a-z]{2,}(?:[:/]|\s)))");
  return pattern;
}

const Regex& cookieBanner() {
  static const Regex pattern(R"((?i)^"?Reject Non[- ]Essential Cookies"? to use only essential cookies[.!]?$)");
  return pattern;
}

bool isAddressBarPlaceholder(std::string_view line) {
  return std::any_of(addressBarPlaceholders.begin(), addressBarPlaceholders.end(),
                     [&](std::string_view placeholder) { return equalsIgnoringCase(line, placeholder); });
}

bool isInterfaceLineOfBrowser(std::string_view line) {
  const std::string_view t = trimmed(line);
  if (historySuggestion().matches(t) && addressLikeText().matches(t)) return true;
  if (cookieBanner().matches(t)) return true;
  return isAddressBarPlaceholder(t);
}

}  // namespace

bool isBrowser(std::string_view bundleID) {
  const std::string id = lowercased(bundleID);
  return std::any_of(knownBrowsers.begin(), knownBrowsers.end(), [&](std::string_view browser) {
    if (!id.starts_with(browser)) return false;
    return id.size() == browser.size() || id[browser.size()] == '.';
  });
}

bool isWebContentRole(Role role) { return isOneOf(role, webContentRoles); }

bool isInsideWebContent(const std::vector<Role>& ancestorRoles) {
  bool seen = false;
  const std::size_t count = std::min(ancestorRoles.size(), maximumAncestors);
  for (std::size_t index = 0; index < count; ++index) {
    const Role role = ancestorRoles[index];
    if (isOneOf(role, chromeStops)) return false;
    if (role == Role::window) return seen;
    if (isWebContentRole(role)) seen = true;
  }
  return false;
}

bool isBrowserChrome(std::string_view bundleID, Role role, bool insidePage) {
  if (insidePage || !isBrowser(bundleID)) return false;
  if (isWebContentRole(role)) return false;
  return isOneOf(role, browserChromeRoles);
}

bool isInterfaceLine(std::string_view line, std::string_view bundleID) {
  return isBrowser(bundleID) && isInterfaceLineOfBrowser(line);
}

std::string removingInterfaceLines(std::string_view text, std::string_view bundleID) {
  if (!isBrowser(bundleID)) return std::string(text);
  std::string cleaned;
  bool first = true;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('\n', start);
    const std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
    if (!isInterfaceLineOfBrowser(line)) {
      if (!first) cleaned += '\n';
      cleaned += line;
      first = false;
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return cleaned;
}

}  // namespace tessaryn::ActivityBrowserContentPolicy
