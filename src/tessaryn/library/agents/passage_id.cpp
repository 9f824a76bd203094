#include "tessaryn/library/agents/passage_id.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <ranges>
#include <vector>

#include "tessaryn/foundation/core/uuid.hpp"

namespace tessaryn {
namespace {

constexpr std::size_t revisionLength = 16;
// Ten digits hold every bound below; more can only be out of range.
constexpr std::size_t maximumNumberDigits = 10;

struct NumberBounds {
  std::int64_t minimum;
  std::int64_t maximum;
};

// Message, block, location and length, as a transcript link bounds them.
constexpr std::array<NumberBounds, 4> positionBounds = {{
    {0, 9'999'999},
    {0, 999'999},
    {0, std::int64_t{1} << 30},
    {1, 12'000},
}};

bool isHexDigit(char character) {
  return (character >= '0' && character <= '9') || (character >= 'a' && character <= 'f') ||
         (character >= 'A' && character <= 'F');
}

bool isRevision(std::string_view text) {
  return text.size() == revisionLength && std::ranges::all_of(text, isHexDigit);
}

bool isNumberWithin(std::string_view text, NumberBounds bounds) {
  if (text.empty() || text.size() > maximumNumberDigits) return false;
  if (!std::ranges::all_of(text, [](char character) { return character >= '0' && character <= '9'; })) return false;
  std::int64_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value >= bounds.minimum && value <= bounds.maximum;
}

std::vector<std::string_view> fieldsOf(std::string_view text) {
  std::vector<std::string_view> fields;
  for (const auto field : std::views::split(text, ':')) fields.emplace_back(field.begin(), field.end());
  return fields;
}

}  // namespace

bool isValidPassageID(std::string_view text) {
  const std::vector<std::string_view> fields = fieldsOf(text);
  if (fields.size() != 2 + positionBounds.size()) return false;
  if (!Uuid::parse(fields[0]) || !isRevision(fields[1])) return false;
  for (std::size_t index = 0; index < positionBounds.size(); ++index) {
    if (!isNumberWithin(fields[2 + index], positionBounds[index])) return false;
  }
  return true;
}

}  // namespace tessaryn
