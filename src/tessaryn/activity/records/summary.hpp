#pragma once

#include <boost/describe.hpp>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaryn/activity/records/summary_details.hpp"
#include "tessaryn/activity/records/summary_processing.hpp"
#include "tessaryn/activity/sources/source_reference.hpp"
#include "tessaryn/foundation/core/date.hpp"

namespace tessaryn {

/// The written account of one activity segment.
struct ActivitySummary {
  std::optional<bool> sourceReferencesLimited;
  /// The sources that the summary and its details may cite.
  std::optional<std::vector<ActivitySourceReference>> sourceReferences;
  std::string title;
  std::string text;  ///< Bulleted lines begin with "• ".
  std::string category;
  std::string model;  ///< Label of the producer, such as "Local app attribution (no model)".
  Date generatedAt;
  std::optional<ActivitySummaryDetails> details;
  std::optional<ActivitySummaryProcessing> processing;

  static constexpr std::int64_t maximumTitleCharacters = 120;
  static constexpr std::int64_t maximumTextCharacters = 1200;
  static constexpr std::int64_t maximumCategoryCharacters = 60;
  /// Bytes at most, whatever the characters take, so that every summary fits one answer line.
  static constexpr std::size_t maximumTitleBytes = 1024;
  static constexpr std::size_t maximumTextBytes = 8192;

  /// A summary with the title cut to 120 characters (and 1 KiB), the text to 1200 (and 8 KiB) and
  /// the category to 60; the model is kept whole and the sources start absent. Decoding never cuts.
  static ActivitySummary make(std::string_view title, std::string_view text, std::string_view category,
                              std::string model, Date generatedAt,
                              std::optional<ActivitySummaryDetails> details = std::nullopt,
                              std::optional<ActivitySummaryProcessing> processing = std::nullopt);

  bool operator==(const ActivitySummary&) const = default;
};
BOOST_DESCRIBE_STRUCT(ActivitySummary, (),
                      (sourceReferencesLimited, sourceReferences, title, text, category, model, generatedAt, details,
                       processing))

}  // namespace tessaryn
