#include "tessaryn/activity/blocks/text_evidence.hpp"

#include <utility>

namespace tessaryn {

ActivityTextEvidence ActivityTextEvidence::make(std::vector<ActivityTextBlock> blocks, std::int64_t omittedBlocks,
                                                std::int64_t omittedCharacters, bool incomplete) {
  return {.blocks = std::move(blocks),
          .omittedBlocks = omittedBlocks,
          .omittedCharacters = omittedCharacters,
          .incomplete = incomplete || omittedBlocks > 0 || omittedCharacters > 0};
}

}  // namespace tessaryn
