// Belongs to source_reference.hpp: a locator normalized, the document it names and the role of its place.

#include <algorithm>
#include <array>
#include <set>

#include "tessaryn/activity/sources/source_reference.hpp"
#include "tessaryn/foundation/core/one_of.hpp"
#include "tessaryn/foundation/text/case_mapping.hpp"
#include "tessaryn/foundation/text/graphemes.hpp"
#include "tessaryn/foundation/text/unicode_properties.hpp"
#include "tessaryn/foundation/text/url.hpp"
#include "tessaryn/foundation/text/utf8.hpp"

namespace tessaryn {
namespace {

using LocationRole = ActivitySourceReference::LocationRole;

constexpr std::size_t mostLocatorBytes = 4096;
constexpr std::size_t mostNormalizedLocatorBytes = 768;
constexpr std::size_t mostQueryValueCharacters = 128;

constexpr auto acceptedSchemes = std::to_array<std::string_view>({"https", "http", "file"});

// Query items that name the document itself rather than how the user got there; lower-cased.
constexpr auto identifyingQueryNames = std::to_array<std::string_view>({
    "id",
    "documentid",
    "messageid",
    "threadid",
    "conversationid",
    "pageid",
    "p",
    "v",
});

// One-time and account pages: their addresses may carry tokens, and they are nobody's work.
constexpr auto refusedPathMarkers = std::to_array<std::string_view>({
    "/reset",
    "/verify",
    "/oauth/",
    "/invite/",
    "/magic-link",
    "/unsubscribe",
});

// Files inside an application bundle are part of the application, not documents.
constexpr auto applicationBundleMarkers = std::to_array<std::string_view>({".app/Contents/", "/app.asar/"});

// The assistant whose artifacts open both as a page of its web host and inside a frame host of
// the artifact's own, "<uuid>" and the three labels of this suffix. These are settings.
constexpr std::string_view assistantWebHost = "claude.ai";
constexpr std::string_view artifactFrameHostSuffix = ".artifacts.claudeusercontent.com";
constexpr std::size_t artifactFrameHostLabels = 4;
constexpr std::string_view assistantInterfacePathPrefix = "/epitaxy/local_";
constexpr std::string_view artifactLocatorPrefix = "claude-artifact:";

template <std::size_t count>
bool containsAny(std::string_view text, const std::array<std::string_view, count>& parts) {
  return std::any_of(parts.begin(), parts.end(),
                     [&](std::string_view part) { return text.find(part) != std::string_view::npos; });
}

bool anyCodePoint(std::string_view text, bool (*test)(char32_t)) {
  for (const char32_t c : CodePoints(text)) {
    if (test(c)) return true;
  }
  return false;
}

bool isLineBreakOrNul(char32_t c) { return c == 0 || isNewline(c); }
bool isControlOrFormat(char32_t c) { return isControl(c) || isFormat(c); }

bool isPlainValueCodePoint(char32_t c) { return isAlphanumeric(c) || c == U'-' || c == U'_' || c == U'.'; }

bool isPlainQueryValue(const std::optional<std::string>& value) {
  if (!value || value->empty() || hasMoreCharactersThan(*value, mostQueryValueCharacters)) return false;
  for (const char32_t c : CodePoints(*value)) {
    if (!isPlainValueCodePoint(c)) return false;
  }
  return true;
}

// The identifying items with plain values, sorted by name and value; nothing when a name repeats,
// since two values would leave it unclear which document is meant.
std::optional<std::vector<QueryItem>> identifyingItems(const std::vector<QueryItem>& items) {
  std::vector<QueryItem> kept;
  for (const QueryItem& item : items) {
    if (isOneOf(lowercased(item.name), identifyingQueryNames) && isPlainQueryValue(item.value)) kept.push_back(item);
  }
  std::sort(kept.begin(), kept.end(), [](const QueryItem& a, const QueryItem& b) {
    return std::pair(std::string_view(a.name), std::string_view(a.value.value_or(""))) <
           std::pair(std::string_view(b.name), std::string_view(b.value.value_or("")));
  });
  std::set<std::string> names;
  for (const QueryItem& item : kept) {
    if (!names.insert(lowercased(item.name)).second) return std::nullopt;
  }
  return kept;
}

bool prepareFileLocator(Url& url) {
  const auto host = url.host();
  if (host && !host->empty() && *host != "localhost") return false;
  if (url.port()) return false;
  const std::string path = url.path();
  if (!path.starts_with('/') || path.size() < 2) return false;
  url.setPort(std::nullopt);  // An empty port, "file://localhost:/a", goes with the host.
  url.setHost("");
  url.setQueryItems(std::nullopt);
  return true;
}

bool prepareWebLocator(Url& url) {
  const auto host = url.host();
  if (!host || host->empty()) return false;
  url.setHost(lowercased(*host));
  if (const auto items = url.queryItems()) {
    const auto kept = identifyingItems(*items);
    if (!kept) return false;
    url.setQueryItems(kept->empty() ? std::nullopt : kept);
  }
  return true;
}

std::vector<std::string> pathPieces(const Url& url) {
  std::vector<std::string> pieces = url.pathComponents();
  std::erase(pieces, "/");
  return pieces;
}

std::vector<std::string_view> hostLabels(std::string_view host) {
  std::vector<std::string_view> labels;
  while (!host.empty()) {
    const std::size_t dot = host.find('.');
    if (dot != 0) labels.push_back(host.substr(0, dot));
    host = dot == std::string_view::npos ? std::string_view() : host.substr(dot + 1);
  }
  return labels;
}

// The label or path piece that names an artifact, when the locator is an artifact's.
std::optional<std::string> artifactCandidate(const Url& url) {
  if (url.scheme() != "https") return std::nullopt;
  const std::string host = lowercased(url.host().value_or(""));
  if (host == assistantWebHost) {
    const auto pieces = pathPieces(url);
    if (pieces.size() == 3 && pieces[0] == "code" && pieces[1] == "artifact") return pieces[2];
    return std::nullopt;
  }
  if (host.ends_with(artifactFrameHostSuffix)) {
    const auto labels = hostLabels(host);
    if (labels.size() == artifactFrameHostLabels) return std::string(labels.front());
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ActivitySourceReference::normalizedLocator(std::string_view locator) {
  if (locator.size() > mostLocatorBytes || anyCodePoint(locator, isLineBreakOrNul)) return std::nullopt;
  auto url = Url::parse(locator);
  if (!url) return std::nullopt;
  const auto& writtenScheme = url->scheme();
  if (!writtenScheme) return std::nullopt;
  const std::string scheme = lowercased(*writtenScheme);
  if (!isOneOf(scheme, acceptedSchemes) || url->user() || url->password()) return std::nullopt;

  url->setScheme(scheme);
  url->setFragment(std::nullopt);
  if (anyCodePoint(url->path(), isControlOrFormat)) return std::nullopt;
  const bool prepared = scheme == "file" ? prepareFileLocator(*url) : prepareWebLocator(*url);
  if (!prepared) return std::nullopt;

  auto text = url->text();
  if (!text || text->size() > mostNormalizedLocatorBytes) return std::nullopt;
  if (containsAny(lowercased(url->path()), refusedPathMarkers)) return std::nullopt;
  return text;
}

ActivitySourceReference::LocationRole ActivitySourceReference::locationRoleForLocator(
    const std::optional<std::string>& locator) {
  if (!locator) return LocationRole::titleSearchHint;
  const auto url = Url::parse(*locator);
  if (!url) return LocationRole::titleSearchHint;
  if (url->scheme() == "file" && containsAny(url->path(), applicationBundleMarkers)) {
    return LocationRole::applicationContext;
  }
  const auto host = url->host();
  if (host && host->ends_with(artifactFrameHostSuffix)) return LocationRole::embeddedContext;
  if (host == assistantWebHost && url->path().starts_with(assistantInterfacePathPrefix)) {
    return LocationRole::applicationContext;
  }
  return LocationRole::observedDocument;
}

std::string ActivitySourceReference::documentLocator(std::string_view locator) {
  const auto url = Url::parse(locator);
  if (!url || !url->host()) return std::string(locator);
  const auto candidate = artifactCandidate(*url);
  const auto artifact = candidate ? Uuid::parse(*candidate) : std::nullopt;
  if (!artifact) return std::string(locator);
  return std::string(artifactLocatorPrefix) + artifact->lowercaseText();
}

bool ActivitySourceReference::sameDocument(std::string_view first, std::string_view second) {
  const bool normalized = normalizedLocator(first) == first && normalizedLocator(second) == second;
  return normalized && documentLocator(first) == documentLocator(second);
}

}  // namespace tessaryn
