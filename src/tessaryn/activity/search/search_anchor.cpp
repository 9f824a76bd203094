#include "tessaryn/activity/search/search_anchor.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "tessaryn/activity/diary/diary_level.hpp"
#include "tessaryn/foundation/core/civil_day.hpp"
#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/foundation/core/fnv1a.hpp"
#include "tessaryn/foundation/core/time_zone.hpp"
#include "tessaryn/foundation/core/uuid.hpp"
#include "tessaryn/foundation/text/graphemes.hpp"
#include "tessaryn/foundation/text/url.hpp"

namespace tessaryn {
namespace {

constexpr std::string_view linkScheme = "tessaryn";
constexpr std::string_view linkHost = "activity";
constexpr auto linkPaths = std::to_array<std::string_view>({"/period", "/day", "/diary"});
constexpr std::string_view tenMinutePrefix = "10min-";
constexpr double largestTenMinuteMagnitude = 1e12;

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool keyFitsKind(std::string_view kind, std::string_view key) {
  if (kind == "period") return Uuid::parse(key).has_value();
  if (kind == "day") return ActivitySearchAnchor::isValidDayKey(key);
  if (kind == "diary") return ActivitySearchAnchor::isValidTenMinuteKey(key);
  return false;
}

bool isRevision(std::string_view revision) {
  return revision.size() == ActivitySearchAnchor::revisionLength && std::ranges::all_of(revision, isHexDigit);
}

int digitsValue(std::string_view digits) {
  int value = 0;
  for (const char digit : digits) value = value * 10 + (digit - '0');
  return value;
}

// A strict "yyyy-MM-dd" read in UTC and written again: only four, two and two ASCII digits of a day
// that exists survive the round. Year 0 is written as year 1 of the era before, so it never does.
bool isCanonicalDate(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (const std::size_t at : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (!isDigit(text[at])) return false;
  }
  const CivilDay day{digitsValue(text.substr(0, 4)), digitsValue(text.substr(5, 2)), digitsValue(text.substr(8, 2))};
  return day.year >= 1 && isValidCivilDay(day);
}

std::vector<std::string_view> splitAtBars(std::string_view key) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (true) {
    const std::size_t bar = key.find('|', start);
    pieces.push_back(key.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
    if (bar == std::string_view::npos) return pieces;
    start = bar + 1;
  }
}

// An optional sign and one or more ASCII digits, within the signed 64-bit range.
std::optional<std::int64_t> decimalInteger(std::string_view text) {
  const bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '+' || negative)) text.remove_prefix(1);
  if (text.empty() || !std::ranges::all_of(text, isDigit)) return std::nullopt;
  const std::string signedDigits = (negative ? "-" : "") + std::string(text);
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(signedDigits.data(), signedDigits.data() + signedDigits.size(), value);
  if (error != std::errc{} || end != signedDigits.data() + signedDigits.size()) return std::nullopt;
  return value;
}

std::optional<double> wholeDouble(std::string_view text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool hasOnlyPlainComponents(const Url& url) {
  return url.scheme() == linkScheme && url.host() == linkHost && !url.user() && !url.password() && !url.port() &&
         !url.fragment();
}

const std::string* valueNamed(const std::vector<QueryItem>& items, std::string_view name) {
  for (const QueryItem& item : items) {
    if (item.name == name) return item.value ? &*item.value : nullptr;
  }
  return nullptr;
}

bool namesAreExactlyTheThree(const std::vector<QueryItem>& items) {
  if (items.size() != 3) return false;
  for (const std::string_view name : {"id", "revision", "detail"}) {
    if (std::ranges::count(items, name, &QueryItem::name) != 1) return false;
  }
  return true;
}

}  // namespace

std::string ActivitySearchAnchor::url() const {
  Url link;
  link.setScheme(std::string(linkScheme));
  link.setHost(std::string(linkHost));
  link.setPath("/" + kind);
  link.setQueryItems(std::vector<QueryItem>{
      {"id", key},
      {"revision", revision},
      {"detail", std::to_string(detail)},
  });
  return link.text().value_or("");
}

bool ActivitySearchAnchor::validate() const {
  return keyFitsKind(kind, key) && isRevision(revision) && detail >= 0 && detail <= maximumDetail;
}

std::optional<ActivitySearchAnchor> ActivitySearchAnchor::fromURL(const Url& url) {
  if (!hasOnlyPlainComponents(url)) return std::nullopt;
  const std::string path = url.path();
  if (std::ranges::find(linkPaths, path) == linkPaths.end()) return std::nullopt;
  const std::vector<QueryItem> items = url.queryItems().value_or(std::vector<QueryItem>{});
  if (!namesAreExactlyTheThree(items)) return std::nullopt;
  const std::string* id = valueNamed(items, "id");
  const std::string* revision = valueNamed(items, "revision");
  const std::string* detailText = valueNamed(items, "detail");
  if (!id || !revision || !detailText) return std::nullopt;
  const std::optional<std::int64_t> detail = decimalInteger(*detailText);
  if (!detail) return std::nullopt;
  ActivitySearchAnchor anchor{path.substr(1), *id, *revision, *detail};
  if (!anchor.validate()) return std::nullopt;
  return anchor;
}

std::optional<ActivitySearchAnchor> ActivitySearchAnchor::fromURL(std::string_view text) {
  const std::optional<Url> url = Url::parse(text);
  if (!url) return std::nullopt;
  return fromURL(*url);
}

bool ActivitySearchAnchor::isValidDayKey(std::string_view key) {
  const std::vector<std::string_view> pieces = splitAtBars(key);
  if (pieces.size() != 2) return false;
  if (characterCount(pieces[0]) != 10) return false;
  if (pieces[1].empty() || !TimeZone::named(pieces[1])) return false;
  return isCanonicalDate(pieces[0]);
}

bool ActivitySearchAnchor::isValidTenMinuteKey(std::string_view key) {
  if (!key.starts_with(tenMinutePrefix)) return false;
  const std::optional<double> seconds = wholeDouble(key.substr(tenMinutePrefix.size()));
  if (!seconds || !std::isfinite(*seconds) || std::abs(*seconds) >= largestTenMinuteMagnitude) return false;
  return periodID(ActivityDiaryLevel::tenMinutes, Date::fromSecondsSince1970(*seconds)) == key;
}

}  // namespace tessaryn

std::size_t std::hash<tessaryn::ActivitySearchAnchor>::operator()(
    const tessaryn::ActivitySearchAnchor& anchor) const noexcept {
  // Each text is followed by its length, so ("ab", "c") and ("a", "bc") feed different bytes.
  std::uint64_t state = tessaryn::fnv1a64OffsetBasis;
  const auto feed = [&state](std::string_view bytes) {
    state = tessaryn::fnv1a64(bytes, state);
    state = tessaryn::fnv1a64(std::to_string(bytes.size()) + ";", state);
  };
  feed(anchor.kind);
  feed(anchor.key);
  feed(anchor.revision);
  feed(std::to_string(anchor.detail));
  return static_cast<std::size_t>(state);
}
