#include "tessaryn/library/search/transcript_search_link.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <string>

#include "tessaryn/foundation/core/uuid.hpp"
#include "tessaryn/foundation/text/graphemes.hpp"
#include "tessaryn/foundation/text/utf8.hpp"

namespace tessaryn::TranscriptSearchLink {
namespace {

constexpr std::string_view scheme = "tessaryn";
constexpr std::string_view host = "transcript";
constexpr std::size_t revisionCharacters = 16;
constexpr auto itemNames = std::to_array<std::string_view>({"revision", "message", "block", "location", "length"});

using Items = std::map<std::string, std::string, std::less<>>;

bool hasOnlySchemeHostAndPath(const Url& link) {
  if (link.scheme() != scheme || link.host() != host) return false;
  return !link.user() && !link.password() && !link.port() && !link.fragment();
}

// The UUID of a path that is exactly "/" and one UUID.
std::optional<Uuid> transcriptOf(const Url& link) {
  const auto components = link.pathComponents();
  if (components.size() != 2 || components.front() != "/") return std::nullopt;
  return Uuid::parse(components.back());
}

// The query's items by name; nothing when a name repeats or is not one of ours. An item without
// a value has an empty one.
std::optional<Items> itemsOf(const Url& link) {
  Items items;
  for (const QueryItem& item : link.queryItems().value_or(std::vector<QueryItem>{})) {
    if (std::ranges::find(itemNames, item.name) == itemNames.end()) return std::nullopt;
    if (!items.emplace(item.name, item.value.value_or("")).second) return std::nullopt;
  }
  return items;
}

// 0-9, a-f and A-F, and their full-width forms, each one code point on its own.
bool isHexDigit(std::string_view character) {
  if (character.empty()) return false;
  const DecodedCodePoint point = decodeCodePoint(character, 0);
  if (!point.wellFormed || point.length != character.size()) return false;
  const auto within = [&](char32_t low, char32_t high) { return point.value >= low && point.value <= high; };
  return within(U'0', U'9') || within(U'a', U'f') || within(U'A', U'F') || within(U'\uFF10', U'\uFF19') ||
         within(U'\uFF21', U'\uFF26') || within(U'\uFF41', U'\uFF46');
}

bool isRevision(std::string_view text) {
  std::size_t count = 0;
  for (const std::string_view character : Characters(text)) {
    if (++count > revisionCharacters || !isHexDigit(character)) return false;
  }
  return count == revisionCharacters;
}

// A plain decimal integer: an optional sign, then one or more digits 0-9 and nothing else, within
// the signed 64-bit range.
std::optional<std::int64_t> decimalInteger(std::string_view text) {
  const bool plus = text.starts_with('+');
  if (plus) text.remove_prefix(1);
  if (plus && text.starts_with('-')) return std::nullopt;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The item's number within `smallest` and `largest`; a missing item reads as `missing`.
std::optional<std::int64_t> numberItem(const Items& items, std::string_view name, std::string_view missing,
                                       std::int64_t smallest, std::int64_t largest) {
  const auto found = items.find(name);
  const std::string_view text = found == items.end() ? missing : std::string_view(found->second);
  const auto value = decimalInteger(text);
  if (!value || *value < smallest || *value > largest) return std::nullopt;
  return value;
}

}  // namespace

std::optional<TranscriptSearchAnchor> anchor(const Url& link) {
  if (!hasOnlySchemeHostAndPath(link)) return std::nullopt;
  const auto transcript = transcriptOf(link);
  const auto items = itemsOf(link);
  if (!transcript || !items) return std::nullopt;

  const auto revision = items->find("revision");
  if (revision == items->end() || !isRevision(revision->second)) return std::nullopt;
  const auto message = numberItem(*items, "message", "", 0, largestMessage);
  const auto block = numberItem(*items, "block", "0", 0, largestBlock);
  const auto location = numberItem(*items, "location", "0", 0, largestLocation);
  const auto length = numberItem(*items, "length", "0", 1, largestLength);
  if (!message || !block || !location || !length) return std::nullopt;
  return TranscriptSearchAnchor{*transcript, revision->second, *message, *block, *location, *length};
}

std::optional<TranscriptSearchAnchor> anchor(std::string_view link) {
  const auto url = Url::parse(link);
  if (!url) return std::nullopt;
  return anchor(*url);
}

}  // namespace tessaryn::TranscriptSearchLink
