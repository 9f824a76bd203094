#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>

#include "tessaryn/foundation/https/http_client.hpp"

namespace tessaryn {

// A check for a newer release of the desktop application in the App Store, in four calls that the
// application makes in turn: describe the installed application, build the lookup address for one
// country, download the reply, and pick the matching release out of it. Nothing here stores,
// shows or schedules anything.

/// The store's public lookup service; tests hand in a loopback address.
inline constexpr std::string_view defaultStoreLookupEndpoint = "https://itunes.apple.com/lookup";
/// The store page of an application is this prefix followed by its numeric identifier.
inline constexpr std::string_view defaultStoreAppPagePrefix = "https://apps.apple.com/app/id";

/// A lookup that failed; the kinds carry nothing further.
class StoreLookupError : public std::runtime_error {
 public:
  enum class Kind : std::uint8_t {
    badURL,                    ///< No lookup address could be formed.
    badServerResponse,         ///< The store did not answer with status 200.
    dataLengthExceedsMaximum,  ///< The reply passed its byte limit.
    cannotParseResponse,       ///< The reply holds no usable release of this application.
  };

  explicit StoreLookupError(Kind kind);
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

/// One release as the store lists it.
struct AppStoreRelease {
  std::string version;           ///< As the store writes it.
  std::string minimumOSVersion;  ///< As the store writes it.
  std::string url;               ///< The application's store page.

  bool operator==(const AppStoreRelease&) const = default;
};

/// The installed application, as the lookup needs it.
class AppStoreUpdateConfiguration {
 public:
  /// Nothing unless `appID` is ASCII digits without a leading zero, `bundleID` is not empty, and both
  /// versions are dotted versions (`AppStoreReleaseLookup::versionParts`).
  static std::optional<AppStoreUpdateConfiguration> make(std::string appID, std::string bundleID,
                                                         std::string installedVersion, std::string osVersion);

  const std::string& appID() const { return appID_; }
  const std::string& bundleID() const { return bundleID_; }
  const std::string& installedVersion() const { return installedVersion_; }
  const std::string& osVersion() const { return osVersion_; }

  /// `endpoint` with exactly the query items "id" (the app ID), "country" (`region` in lower case)
  /// and "entity" ("software"), in that order. `region` is a region code such as "US"; anything but
  /// two ASCII letters, and an endpoint that is no absolute URL, throw `StoreLookupError` (badURL).
  std::string lookupURL(std::string_view region, std::string_view endpoint = defaultStoreLookupEndpoint) const;

  /// The release of this application in a lookup reply, or nothing when the store found no results.
  /// The first result whose "trackId" is the app ID and whose "bundleId" is the bundle ID exactly is
  /// the one; throws `StoreLookupError` (cannotParseResponse) when none is, or when its versions are
  /// not dotted versions, and `json::DecodingError` for a reply that is not a lookup reply.
  std::optional<AppStoreRelease> release(std::string_view reply,
                                         std::string_view appPagePrefix = defaultStoreAppPagePrefix) const;

 private:
  AppStoreUpdateConfiguration(std::string appID, std::string bundleID, std::string installedVersion,
                              std::string osVersion);

  std::string appID_;
  std::string bundleID_;
  std::string installedVersion_;
  std::string osVersion_;
};

namespace AppStoreReleaseLookup {

/// The most reply bytes read; one more fails.
inline constexpr std::size_t maximumReplyBytes = 524288;
/// The longest silence of the store, and the longest whole transfer, in seconds.
inline constexpr double silenceSeconds = 15;
inline constexpr double transferSeconds = 20;

/// The body of the reply to a GET of `url`, over `route` (public HTTPS for the real store). Keeps
/// nothing between calls. Throws `StoreLookupError` (badServerResponse) for any status but 200 and
/// for a redirect, (dataLengthExceedsMaximum) for a body over 524288 bytes; any other `HttpError`,
/// and `Cancelled` once `stop` is requested, pass through.
std::string download(const std::string& url, HttpRoute route = HttpRoute::publicHttps,
                     const std::stop_token& stop = {});

/// The major, minor and patch numbers of a dotted version: one to three parts of ASCII digits
/// separated by ".", each within a signed 64-bit integer, missing parts counting 0 ("26" is 26.0.0;
/// leading zeros are allowed). Nothing for any other text.
std::optional<std::array<std::int64_t, 3>> versionParts(std::string_view text);

/// True only when both are dotted versions and `version` is the greater: "1.10" is newer than
/// "1.9", and "2" equals "2.0.0".
bool isVersion(std::string_view version, std::string_view newerThan);

}  // namespace AppStoreReleaseLookup

}  // namespace tessaryn
