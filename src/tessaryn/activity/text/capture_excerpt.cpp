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
  const auto room = static_cast<std::size_t>(limit - markerCharacters);
  std::string_view head = characterPrefix(text, 2 * room / 5);
  // A carriage return ending the head would make one character with the marker's line feed, and the
  // excerpt one short of its limit; the tail takes its place.
  while (head.ends_with('\r')) head.remove_suffix(1);
  std::string result(head);
  result += marker;
  result += characterSuffix(text, room - characterCount(head));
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
