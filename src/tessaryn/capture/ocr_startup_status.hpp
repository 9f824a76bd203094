#pragma once

#include <boost/describe.hpp>

#include "tessaryn/platform/desktop/desktop.hpp"

namespace tessaryn {

/// Whether this process could read the text of window images: the "ocr-status" answer.
struct ActivityOCRStartupStatus {
  bool accessibility = false;      ///< The accessibility trees may be read.
  bool screenRecording = false;    ///< Window images may be taken.
  bool windowServerReady = false;  ///< A window image could be taken now.

  /// What the desktop allows now; never throws. This build takes no window images, so only
  /// `accessibility` can be true.
  static ActivityOCRStartupStatus current(desktop::Desktop& desktop);

  bool operator==(const ActivityOCRStartupStatus&) const = default;
};
BOOST_DESCRIBE_STRUCT(ActivityOCRStartupStatus, (), (accessibility, screenRecording, windowServerReady))

}  // namespace tessaryn
