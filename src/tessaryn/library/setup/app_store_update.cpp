#include "tessaryn/library/setup/app_store_update.hpp"

#include <algorithm>
#include <boost/describe.hpp>
#include <charconv>
#include <vector>

#include "tessaryn/foundation/core/deadline.hpp"
#include "tessaryn/foundation/json/tessaryn_json.hpp"
#include "tessaryn/foundation/text/url.hpp"

namespace tessaryn {
namespace {

// The store's reply, as far as it is read: all four keys of a result are required.
struct LookupResult {
  std::int64_t trackId = 0;
  std::string bundleId;
  std::string version;
  std::string minimumOsVersion;
};
BOOST_DESCRIBE_STRUCT(LookupResult, (), (trackId, bundleId, version, minimumOsVersion))

struct LookupReply {
  std::vector<LookupResult> results;
};
BOOST_DESCRIBE_STRUCT(LookupReply, (), (results))

constexpr std::size_t maximumVersionParts = 3;

const char* sentenceOf(StoreLookupError::Kind kind) {
  switch (kind) {
    case StoreLookupError::Kind::badURL:
      return "The store lookup address could not be formed.";
    case StoreLookupError::Kind::badServerResponse:
      return "The store did not answer the update lookup.";
    case StoreLookupError::Kind::dataLengthExceedsMaximum:
      return "The store's answer to the update lookup exceeds its size limit.";
    case StoreLookupError::Kind::cannotParseResponse:
      return "The store's answer holds no usable release of this application.";
  }
  return "";
}

bool isAsciiDigit(char character) { return character >= '0' && character <= '9'; }
bool isAsciiLetter(char character) {
  return (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z');
}
char lowercasedAscii(char character) {
  return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a') : character;
}

bool isAsciiDigits(std::string_view text) { return !text.empty() && std::ranges::all_of(text, isAsciiDigit); }

bool isAppID(std::string_view text) { return isAsciiDigits(text) && text.front() != '0'; }

std::optional<std::int64_t> versionPart(std::string_view text) {
  if (!isAsciiDigits(text)) return std::nullopt;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The two lower-case letters of a region code such as "US".
std::string countryCode(std::string_view region) {
  if (region.size() != 2 || !std::ranges::all_of(region, isAsciiLetter)) {
    throw StoreLookupError(StoreLookupError::Kind::badURL);
  }
  std::string code(region);
  std::ranges::transform(code, code.begin(), lowercasedAscii);
  return code;
}

bool matches(const LookupResult& result, const AppStoreUpdateConfiguration& configuration) {
  return std::to_string(result.trackId) == configuration.appID() && result.bundleId == configuration.bundleID();
}

AppStoreRelease releaseOf(const LookupResult& result, const AppStoreUpdateConfiguration& configuration,
                          std::string_view appPagePrefix) {
  using AppStoreReleaseLookup::versionParts;
  if (!versionParts(result.version) || !versionParts(result.minimumOsVersion)) {
    throw StoreLookupError(StoreLookupError::Kind::cannotParseResponse);
  }
  auto page = std::string(appPagePrefix) + configuration.appID();
  if (!Url::parse(page)) throw StoreLookupError(StoreLookupError::Kind::cannotParseResponse);
  return {result.version, result.minimumOsVersion, std::move(page)};
}

}  // namespace

StoreLookupError::StoreLookupError(Kind kind) : std::runtime_error(sentenceOf(kind)), kind_(kind) {}

AppStoreUpdateConfiguration::AppStoreUpdateConfiguration(std::string appID, std::string bundleID,
                                                         std::string installedVersion, std::string osVersion)
    : appID_(std::move(appID)),
      bundleID_(std::move(bundleID)),
      installedVersion_(std::move(installedVersion)),
      osVersion_(std::move(osVersion)) {}

std::optional<AppStoreUpdateConfiguration> AppStoreUpdateConfiguration::make(std::string appID, std::string bundleID,
                                                                             std::string installedVersion,
                                                                             std::string osVersion) {
  using AppStoreReleaseLookup::versionParts;
  if (!isAppID(appID) || bundleID.empty()) return std::nullopt;
  if (!versionParts(installedVersion) || !versionParts(osVersion)) return std::nullopt;
  return AppStoreUpdateConfiguration(std::move(appID), std::move(bundleID), std::move(installedVersion),
                                     std::move(osVersion));
}

std::string AppStoreUpdateConfiguration::lookupURL(std::string_view region, std::string_view endpoint) const {
  auto country = countryCode(region);
  auto url = Url::parse(endpoint);
  // Only an absolute address can be looked up; a relative reference would resolve against nothing.
  if (!url || !url->scheme() || !url->host()) throw StoreLookupError(StoreLookupError::Kind::badURL);
  url->setQueryItems(std::vector<QueryItem>{{"id", appID_}, {"country", std::move(country)}, {"entity", "software"}});
  auto text = url->text();
  if (!text) throw StoreLookupError(StoreLookupError::Kind::badURL);
  return std::move(*text);
}

std::optional<AppStoreRelease> AppStoreUpdateConfiguration::release(std::string_view reply,
                                                                    std::string_view appPagePrefix) const {
  const auto decoded = TessarynJSON::decode<LookupReply>(reply);
  if (decoded.results.empty()) return std::nullopt;
  const auto match = std::ranges::find_if(decoded.results, [&](const auto& result) { return matches(result, *this); });
  if (match == decoded.results.end()) throw StoreLookupError(StoreLookupError::Kind::cannotParseResponse);
  return releaseOf(*match, *this, appPagePrefix);
}

namespace AppStoreReleaseLookup {

std::string download(const std::string& url, HttpRoute route, const std::stop_token& stop) {
  auto request = HttpRequest::get(url, route);
  request.limits.connectSeconds = silenceSeconds;
  request.limits.silenceSeconds = silenceSeconds;
  request.limits.responseLimit = maximumReplyBytes;
  try {
    auto response = sendHttpRequest(request, Deadline::after(transferSeconds), stop);
    if (response.status != 200) throw StoreLookupError(StoreLookupError::Kind::badServerResponse);
    return std::move(response.body);
  } catch (const HttpError& error) {
    // A redirect is an answer other than 200; every other failure of the transfer is passed on.
    if (error.kind() == HttpError::Kind::redirected) throw StoreLookupError(StoreLookupError::Kind::badServerResponse);
    if (error.kind() == HttpError::Kind::responseTooLarge) {
      throw StoreLookupError(StoreLookupError::Kind::dataLengthExceedsMaximum);
    }
    throw;
  }
}

std::optional<std::array<std::int64_t, 3>> versionParts(std::string_view text) {
  std::array<std::int64_t, 3> parts{};
  std::size_t count = 0;
  for (std::size_t start = 0;; ++count) {
    if (count == maximumVersionParts) return std::nullopt;
    const auto dot = text.find('.', start);
    const auto part = versionPart(text.substr(start, dot == std::string_view::npos ? dot : dot - start));
    if (!part) return std::nullopt;
    parts[count] = *part;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts;
}

bool isVersion(std::string_view version, std::string_view newerThan) {
  const auto candidate = versionParts(version);
  const auto installed = versionParts(newerThan);
  return candidate && installed && *candidate > *installed;
}

}  // namespace AppStoreReleaseLookup

}  // namespace tessaryn
