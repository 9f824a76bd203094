#include "tessaryn/capture/ocr_startup_status.hpp"

namespace tessaryn {

ActivityOCRStartupStatus ActivityOCRStartupStatus::current(desktop::Desktop& desktop) {
  return {.accessibility = desktop.isTrusted(), .screenRecording = false, .windowServerReady = false};
}

}  // namespace tessaryn
