#include "tessaryn/library/setup/setup_screen.hpp"

#include "tessaryn/foundation/text/url.hpp"

namespace tessaryn {
namespace {

constexpr std::string_view linkScheme = "tessaryn";
constexpr std::string_view linkHost = "setup";

// Everything but the scheme, the host and the path must be absent, not merely empty.
bool hasOnlySchemeHostAndPath(const Url& url) {
  return !url.user() && !url.password() && !url.port() && !url.encodedQuery() && !url.fragment();
}

}  // namespace

std::string_view rawValue(SetupScreen screen) {
  for (const auto& [candidate, text] : codingNames(screen)) {
    if (candidate == screen) return text;
  }
  return {};
}

std::optional<SetupScreen> setupScreen(std::string_view rawValue) {
  for (const auto& [screen, text] : codingNames(SetupScreen{})) {
    if (text == rawValue) return screen;
  }
  return std::nullopt;
}

std::string setupLink(SetupScreen screen) {
  return std::string(linkScheme) + "://" + std::string(linkHost) + "/" + std::string(rawValue(screen));
}

std::optional<SetupScreen> setupScreenOfLink(std::string_view link) {
  const auto url = Url::parse(link);
  if (!url || url->scheme() != linkScheme || url->host() != linkHost) return std::nullopt;
  if (!hasOnlySchemeHostAndPath(*url)) return std::nullopt;
  const std::string_view path = url->encodedPath();
  if (!path.starts_with('/')) return std::nullopt;
  return setupScreen(path.substr(1));
}

}  // namespace tessaryn
