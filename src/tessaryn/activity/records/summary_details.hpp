#pragma once

#include <boost/describe.hpp>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaryn/activity/blocks/recall_entry.hpp"
#include "tessaryn/activity/blocks/retained_detail.hpp"
#include "tessaryn/activity/records/work_context.hpp"

namespace tessaryn {

/// The structured details of a summary. The `sourceReferenceIDs` of its details, entries and work
/// contexts name references of the enclosing summary's `sourceReferences`.
struct ActivitySummaryDetails {
  std::optional<std::vector<ActivityWorkContext>> workContext;
  std::optional<std::int64_t> workContextVersion;  ///< Of the derivation that filled `workContext`.
  std::optional<std::int64_t> attributionVersion;  ///< Of the attribution that made the details.
  std::string context;
  std::vector<std::string> highlights;
  std::string limitations;  ///< What the evidence does not establish.
  std::optional<std::vector<ActivityRetainedDetail>> retainedDetails;
  std::optional<bool> detailLimitReached;
  std::optional<std::int64_t> unlinkedDetailBatches;
  std::optional<bool> overviewFromRetainedDetails;
  std::optional<std::int64_t> rejectedDetailCandidates;
  std::optional<std::vector<ActivityRecallEntry>> recallEntries;

  static constexpr std::int64_t workContextDerivationVersion = 1;
  static constexpr std::int64_t statementAttributionVersion = 2;

  static constexpr std::int64_t maximumContextCharacters = 500;
  static constexpr std::size_t maximumHighlights = 4;
  static constexpr std::int64_t maximumHighlightCharacters = 300;
  static constexpr std::int64_t maximumLimitationsCharacters = 300;
  static constexpr std::size_t maximumRetainedDetails = 12;
  /// Bytes at most, whatever the characters take, so that every summary fits one answer line.
  static constexpr std::size_t maximumContextBytes = 4096;
  static constexpr std::size_t maximumHighlightBytes = 2048;
  /// The retained details' wire form at most, so that a summary fits one answer line of 64 KiB.
  static constexpr std::size_t maximumRetainedDetailsEncodedBytes = 32768;

  /// Details with the context cut to 500 characters (and 4 KiB), the first 4 highlights cut to 300
  /// each (and 2 KiB), the limitations cut to 300 and the first 12 retained details, fewer when their
  /// wire form would pass 32 KiB; the work contexts, both versions and the recall entries start
  /// absent. Decoding never cuts.
  static ActivitySummaryDetails make(std::string_view context, const std::vector<std::string>& highlights,
                                     std::string_view limitations,
                                     std::optional<std::vector<ActivityRetainedDetail>> retainedDetails = std::nullopt,
                                     std::optional<bool> detailLimitReached = std::nullopt,
                                     std::optional<std::int64_t> unlinkedDetailBatches = std::nullopt,
                                     std::optional<bool> overviewFromRetainedDetails = std::nullopt,
                                     std::optional<std::int64_t> rejectedDetailCandidates = std::nullopt);

  bool operator==(const ActivitySummaryDetails&) const = default;
};
BOOST_DESCRIBE_STRUCT(ActivitySummaryDetails, (),
                      (workContext, workContextVersion, attributionVersion, context, highlights, limitations,
                       retainedDetails, detailLimitReached, unlinkedDetailBatches, overviewFromRetainedDetails,
                       rejectedDetailCandidates, recallEntries))

}  // namespace tessaryn
