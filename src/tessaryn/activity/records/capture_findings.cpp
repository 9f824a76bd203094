#include "tessaryn/activity/records/capture_findings.hpp"

namespace tessaryn {

bool isCaptureLimited(const ActivityCaptureFindings& findings) {
  return findings.walkGaps || findings.unplacedText > 0 || findings.unmappedText > 0 || findings.unverifiedCover > 0 ||
         findings.passedOverText > 0 || findings.unreadLabels > 0 || findings.droppedBlocks > 0 ||
         findings.loadingDocuments > 0;
}

}  // namespace tessaryn
