#include "tessaryn/activity/records/prior_context.hpp"

#include "tessaryn/foundation/text/graphemes.hpp"

namespace tessaryn {

ActivityPriorContext ActivityPriorContext::make(const Uuid& segmentID, Date endedAt, std::string_view text) {
  return {
      .segmentID = segmentID, .endedAt = endedAt, .text = std::string(characterPrefix(text, maximumTextCharacters))};
}

}  // namespace tessaryn
