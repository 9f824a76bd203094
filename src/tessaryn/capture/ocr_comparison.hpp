#pragma once

#include <boost/describe.hpp>
#include <optional>

#include "tessaryn/activity/policy/preferences.hpp"
#include "tessaryn/foundation/core/uuid.hpp"

namespace tessaryn {

/// Why an OCR comparison gave no result.
enum class ActivityOCRComparisonFailure { unavailable };
BOOST_DESCRIBE_ENUM(ActivityOCRComparisonFailure, unavailable)

/// The "compare-ocr" request line.
struct ActivityOCRComparisonRequest {
  Uuid id;
  ActivityPreferences preferences;

  bool operator==(const ActivityOCRComparisonRequest&) const = default;
};
BOOST_DESCRIBE_STRUCT(ActivityOCRComparisonRequest, (), (id, preferences))

/// The "compare-ocr" answer: the request's `id`, and `failure` when nothing was compared.
struct ActivityOCRComparisonResponse {
  Uuid id;
  std::optional<ActivityOCRComparisonFailure> failure;

  bool operator==(const ActivityOCRComparisonResponse&) const = default;
};
BOOST_DESCRIBE_STRUCT(ActivityOCRComparisonResponse, (), (id, failure))

namespace ActivityOCRComparison {

/// Compares what OCR and the accessibility trees read of the window in front; never throws. This
/// build recognises no window images, so every comparison answers `unavailable`.
ActivityOCRComparisonResponse run(const ActivityOCRComparisonRequest& request);

}  // namespace ActivityOCRComparison
}  // namespace tessaryn
