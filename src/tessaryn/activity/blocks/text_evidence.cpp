#include "tessaryn/activity/blocks/text_evidence.hpp"

#include <algorithm>
#include <utility>

#include "tessaryn/foundation/core/checked_number.hpp"
#include "tessaryn/foundation/text/graphemes.hpp"

namespace tessaryn {
namespace {

// A decoded count may already stand past its cap; counting up then settles it at the cap.
std::int64_t countedUp(std::int64_t count, std::int64_t amount, std::int64_t cap) {
  return std::min(saturatingAdd(count, amount), cap);
}

}  // namespace

ActivityTextEvidence ActivityTextEvidence::make(std::vector<ActivityTextBlock> blocks, std::int64_t omittedBlocks,
                                                std::int64_t omittedCharacters, bool incomplete) {
  return {.blocks = std::move(blocks),
          .omittedBlocks = omittedBlocks,
          .omittedCharacters = omittedCharacters,
          .incomplete = incomplete || omittedBlocks > 0 || omittedCharacters > 0};
}

void ActivityTextEvidence::recordOmission(const ActivityTextBlock& block) {
  omittedBlocks = countedUp(omittedBlocks, 1, maximumOmittedBlocks);
  omittedCharacters =
      countedUp(omittedCharacters, static_cast<std::int64_t>(characterCount(block.text)), maximumOmittedCharacters);
  incomplete = true;
}

}  // namespace tessaryn
