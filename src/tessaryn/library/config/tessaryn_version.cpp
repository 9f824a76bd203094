#include "tessaryn/library/config/tessaryn_version.hpp"

#include <array>
#include <charconv>

#include "tessaryn_revision.hpp"

namespace tessaryn::TessarynVersion {
namespace {

constexpr std::int64_t largestMajor = 2147;
constexpr std::int64_t largestMinorOrPatch = 999;
constexpr std::size_t shownRevisionLength = 7;

using Parts = std::array<std::string_view, 3>;

// Exactly three pieces between dots; empty pieces are kept so that "1..2" has four.
std::optional<Parts> splitIntoThree(std::string_view text) {
  Parts parts;
  std::size_t count = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = text.find('.', start);
    if (count == parts.size()) return std::nullopt;
    parts[count++] = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (count != parts.size()) return std::nullopt;
  return parts;
}

bool isVersionPart(std::string_view part) {
  if (part.empty()) return false;
  for (const char character : part) {
    if (character < '0' || character > '9') return false;
  }
  return part[0] != '0' || part == "0";
}

std::optional<Parts> versionParts(std::string_view text) {
  const auto parts = splitIntoThree(text);
  if (!parts) return std::nullopt;
  for (const auto part : *parts) {
    if (!isVersionPart(part)) return std::nullopt;
  }
  return parts;
}

std::optional<std::int64_t> decimalValue(std::string_view part) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
  if (error != std::errc() || end != part.data() + part.size()) return std::nullopt;
  return value;
}

}  // namespace

std::string_view revision() { return TESSARYN_SOURCE_REVISION; }

bool isValid(std::string_view text) { return versionParts(text).has_value(); }

std::optional<std::int64_t> buildNumber(std::string_view version) {
  const auto parts = versionParts(version);
  if (!parts) return std::nullopt;
  const auto major = decimalValue((*parts)[0]);
  const auto minor = decimalValue((*parts)[1]);
  const auto patch = decimalValue((*parts)[2]);
  if (!major || !minor || !patch) return std::nullopt;
  if (*major > largestMajor || *minor > largestMinorOrPatch || *patch > largestMinorOrPatch) return std::nullopt;
  return *major * 1'000'000 + *minor * 1'000 + *patch;
}

std::string displayText(std::string_view version, const std::optional<std::string>& build, std::string_view revision) {
  std::string text(version);
  if (build) {
    if (!build->empty()) text += " (" + *build + ")";
  } else if (const auto number = buildNumber(version)) {
    text += " (" + std::to_string(*number) + ")";
  }
  const auto shown = revision.substr(0, shownRevisionLength);
  if (!shown.empty()) {
    text += ' ';
    text += shown;
  }
  return text;
}

}  // namespace tessaryn::TessarynVersion
