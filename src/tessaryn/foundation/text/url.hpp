#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaryn/foundation/text/query_items.hpp"

namespace tessaryn {

/// The components of a URL or relative reference (RFC 3986), read from text or built, and written
/// back as text. Every component is kept as written, percent-encoded, so a URL read and written again
/// comes back unchanged, byte for byte; the getters decode, and the setters encode what they are given.
///
/// The letter case of scheme and host is kept as written. An empty component is told apart from an
/// absent one: "http://a/?" has an empty query and "http://a/" none, "file:///x" an empty host and
/// "file:/x" none, "http://@a" an empty user.
class Url {
 public:
  /// Reads a URL or relative reference. Non-ASCII characters, spaces and "|" are percent-encoded
  /// first, as a browser would; anything else that a URL may not hold makes the text no URL. Nothing
  /// for such a text, and for a port past 65535.
  static std::optional<Url> parse(std::string_view text);

  /// A URL of no components at all, to be built with the setters.
  Url() = default;

  const std::optional<std::string>& scheme() const { return scheme_; }
  std::optional<std::string> user() const;
  std::optional<std::string> password() const;
  /// The host, decoded; an IP literal keeps its brackets ("[::1]").
  std::optional<std::string> host() const;
  /// Absent when the URL has no port or an empty one ("http://a:/").
  std::optional<std::uint16_t> port() const;
  /// The path, decoded.
  std::string path() const;
  const std::string& encodedPath() const { return path_; }
  /// "/" for a path that starts with a slash, then each non-empty segment of the path, decoded.
  std::vector<std::string> pathComponents() const;
  /// The query without the "?", as written; absent when there is no "?".
  const std::optional<std::string>& encodedQuery() const { return query_; }
  /// The items of the query (see `decodeQueryItems`: "+" is a plus); absent when there is no query.
  std::optional<std::vector<QueryItem>> queryItems() const;
  std::optional<std::string> fragment() const;

  void setScheme(std::optional<std::string> scheme) { scheme_ = std::move(scheme); }
  void setUser(const std::optional<std::string>& user);
  void setPassword(const std::optional<std::string>& password);
  /// A host in brackets is taken as an IP literal and kept as it is; any other is encoded.
  void setHost(const std::optional<std::string>& host);
  void setPort(std::optional<std::uint16_t> port);
  void setPath(std::string_view path);
  /// Absent removes the query and its "?"; no items leave an empty query.
  void setQueryItems(const std::optional<std::vector<QueryItem>>& items);
  void setFragment(const std::optional<std::string>& fragment);

  /// The URL as text; nothing when the components make no URL: a scheme that is not a letter followed
  /// by letters, digits, "+", "-" and ".", a user, password or port without a host, a password without
  /// a user, a path that does not start with "/" after a host, a path that starts with "//" without
  /// one, or a first segment with a ":" in a reference without a scheme.
  std::optional<std::string> text() const;

  /// Equal components as written.
  bool operator==(const Url&) const = default;

 private:
  std::optional<std::string> scheme_;
  std::optional<std::string> user_;
  std::optional<std::string> password_;
  std::optional<std::string> host_;
  std::optional<std::string> port_;  ///< The digits as written, perhaps none.
  std::string path_;
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
};

}  // namespace tessaryn
