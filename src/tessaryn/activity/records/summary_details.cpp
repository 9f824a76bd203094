#include "tessaryn/activity/records/summary_details.hpp"

#include <algorithm>
#include <utility>

#include "tessaryn/foundation/json/activity_wire.hpp"
#include "tessaryn/foundation/text/graphemes.hpp"

namespace tessaryn {
namespace {

// A detail's document identity is kept whole and a character may take many bytes, so the count
// alone does not bound the list: the last details give way until its wire form fits.
void boundRetainedDetails(std::vector<ActivityRetainedDetail>& retained) {
  if (retained.size() > ActivitySummaryDetails::maximumRetainedDetails) {
    retained.resize(ActivitySummaryDetails::maximumRetainedDetails);
  }
  while (!retained.empty() &&
         ActivityWire::encode(retained).size() > ActivitySummaryDetails::maximumRetainedDetailsEncodedBytes) {
    retained.pop_back();
  }
}

}  // namespace

ActivitySummaryDetails ActivitySummaryDetails::make(
    std::string_view context, const std::vector<std::string>& highlights, std::string_view limitations,
    std::optional<std::vector<ActivityRetainedDetail>> retainedDetails, std::optional<bool> detailLimitReached,
    std::optional<std::int64_t> unlinkedDetailBatches, std::optional<bool> overviewFromRetainedDetails,
    std::optional<std::int64_t> rejectedDetailCandidates) {
  ActivitySummaryDetails details;
  details.context = characterPrefix(context, maximumContextCharacters, maximumContextBytes);
  const std::size_t keptHighlights = std::min(highlights.size(), maximumHighlights);
  for (std::size_t index = 0; index < keptHighlights; ++index) {
    details.highlights.emplace_back(
        characterPrefix(highlights[index], maximumHighlightCharacters, maximumHighlightBytes));
  }
  details.limitations = characterPrefix(limitations, maximumLimitationsCharacters);
  if (retainedDetails) boundRetainedDetails(*retainedDetails);
  details.retainedDetails = std::move(retainedDetails);
  details.detailLimitReached = detailLimitReached;
  details.unlinkedDetailBatches = unlinkedDetailBatches;
  details.overviewFromRetainedDetails = overviewFromRetainedDetails;
  details.rejectedDetailCandidates = rejectedDetailCandidates;
  return details;
}

}  // namespace tessaryn
