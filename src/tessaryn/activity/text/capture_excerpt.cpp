#include "tessaryn/activity/text/capture_excerpt.hpp"

#include <algorithm>

#include "tessaryn/foundation/text/graphemes.hpp"
#include "tessaryn/foundation/text/white_space.hpp"

namespace tessaryn::ActivityCaptureExcerpt {
namespace {

constexpr std::int64_t markerCharacters = 23;
// Below this much room for text a head and tail would say too little to be worth the marker.
constexpr std::int64_t leastShownCharacters = 40;

std::string headAndTail(std::string_view text, std::int64_t limit) {
  const std::int64_t room = limit - markerCharacters;
  const std::int64_t head = 2 * room / 5;
  std::string result(characterPrefix(text, static_cast<std::size_t>(head)));
  result += marker;
  result += characterSuffix(text, static_cast<std::size_t>(room - head));
  return result;
}

}  // namespace

std::string excerpt(std::string_view text, std::int64_t limit) {
  if (limit < 1) return {};
  if (!hasMoreCharactersThan(text, static_cast<std::size_t>(limit))) return std::string(text);
  if (limit <= markerCharacters + leastShownCharacters) {
    return std::string(characterPrefix(trimmed(marker), static_cast<std::size_t>(limit)));
  }
  return headAndTail(text, limit);
}

std::vector<std::int64_t> allocate(const std::vector<std::int64_t>& needs, std::int64_t budget) {
  std::vector<std::int64_t> allotments(needs.size(), 0);
  std::vector<std::size_t> open(needs.size());
  for (std::size_t index = 0; index < open.size(); ++index) open[index] = index;

  while (budget > 0 && !open.empty()) {
    const std::int64_t share = std::max<std::int64_t>(budget / static_cast<std::int64_t>(open.size()), 1);
    for (const std::size_t index : open) {
      const std::int64_t remaining = needs[index] - allotments[index];
      if (remaining < 0) continue;
      const std::int64_t granted = std::min({remaining, share, budget});
      allotments[index] += granted;
      budget -= granted;
    }
    std::erase_if(open, [&](std::size_t index) { return allotments[index] >= needs[index]; });
  }
  return allotments;
}

}  // namespace tessaryn::ActivityCaptureExcerpt
