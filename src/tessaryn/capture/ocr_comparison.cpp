#include "tessaryn/capture/ocr_comparison.hpp"

namespace tessaryn {

ActivityOCRComparisonResponse ActivityOCRComparison::run(const ActivityOCRComparisonRequest& request) {
  return {.id = request.id, .failure = ActivityOCRComparisonFailure::unavailable};
}

}  // namespace tessaryn
