#pragma once

#include <boost/describe.hpp>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tessaryn {

class Url;

/// The stable address of one activity search hit: the kind of record it came from ("period", "day"
/// or "diary"), the record's key, the revision the hit was computed from and a position inside the
/// record. It also travels as a link, tessaryn://activity/<kind>?id=<key>&revision=<revision>&detail=<n>.
///
/// Anchors are plain values: building one and decoding one check nothing; `validate` checks, and so
/// does reading one from a link.
struct ActivitySearchAnchor {
  std::string kind;
  /// A period's UUID, a day's "yyyy-MM-dd|<time zone>" or a ten-minute diary's period identifier.
  std::string key;
  std::string revision;     ///< 64 hexadecimal digits in a valid anchor.
  std::int64_t detail = 0;  ///< 0 to 39999 in a valid anchor.

  static constexpr std::int64_t maximumDetail = 39999;
  static constexpr std::size_t revisionLength = 64;

  /// The anchor's link; the empty text when its fields make no link. Never checks the anchor.
  std::string url() const;

  /// Whether the key fits the kind, the revision is 64 hexadecimal digits and the detail lies in
  /// 0 to 39999.
  bool validate() const;

  /// The anchor of a link; nothing when the link is not exactly an activity link with the items
  /// "id", "revision" and "detail" once each, or when its anchor fails `validate`.
  static std::optional<ActivitySearchAnchor> fromURL(const Url& url);
  /// The same for the link's text.
  static std::optional<ActivitySearchAnchor> fromURL(std::string_view text);

  /// "yyyy-MM-dd", a vertical bar and a time zone that the zone data knows; the date must be a real
  /// one, written in ASCII digits. The date is read in UTC whatever zone the key names.
  static bool isValidDayKey(std::string_view key);
  /// The canonical ten-minute period identifier: "10min-" and a multiple of 600 seconds since the
  /// epoch in plain decimal, below 10^12 in magnitude.
  static bool isValidTenMinuteKey(std::string_view key);

  bool operator==(const ActivitySearchAnchor&) const = default;
};
BOOST_DESCRIBE_STRUCT(ActivitySearchAnchor, (), (kind, key, revision, detail))

}  // namespace tessaryn

template <>
struct std::hash<tessaryn::ActivitySearchAnchor> {
  /// Feeds kind, key, revision and detail, in that order.
  std::size_t operator()(const tessaryn::ActivitySearchAnchor& anchor) const noexcept;
};
