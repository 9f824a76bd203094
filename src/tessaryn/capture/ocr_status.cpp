#include "tessaryn/capture/ocr_status.hpp"

namespace tessaryn {

ActivityOCRStartupStatus ActivityOCRStartupStatus::current(desktop::Desktop& desktop) {
  return {.accessibility = desktop.isTrusted(), .screenRecording = false, .windowServerReady = false};
}

ActivityOCRComparisonResponse ActivityOCRComparison::run(const ActivityOCRComparisonRequest& request) {
  return {.id = request.id, .failure = ActivityOCRComparisonFailure::unavailable};
}

}  // namespace tessaryn
