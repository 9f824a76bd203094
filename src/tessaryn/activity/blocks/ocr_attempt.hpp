#pragma once

#include <boost/describe.hpp>
#include <cstdint>
#include <optional>

#include "tessaryn/activity/blocks/capture_reason.hpp"
#include "tessaryn/activity/blocks/input_mask_failure.hpp"
#include "tessaryn/activity/blocks/ocr_diagnostics.hpp"
#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/foundation/core/uuid.hpp"

namespace tessaryn {

/// The record of one OCR attempt: how far it got, why it stopped there and what it cost. App
/// diagnostics carry it whole under "ocrAttempt".
struct ActivityOCRAttempt {
  /// The step an attempt reached: the window check, the masking of input fields, the image, the
  /// recognition, and the delivery of recognised text into the capture.
  enum class Stage { windowCheck, masking, imageCapture, recognition, delivery };
  BOOST_DESCRIBE_NESTED_ENUM(Stage, windowCheck, masking, imageCapture, recognition, delivery)

  /// Why the captured window no longer matches the one that was read.
  enum class Reason {
    accessibility,
    foreground,
    windowUnavailable,
    windowIdentity,
    windowBounds,
    protectedFocus,
    browserFocus,
    windowTitle,
    sourceLocationChanged,
  };
  BOOST_DESCRIBE_NESTED_ENUM(Reason, accessibility, foreground, windowUnavailable, windowIdentity, windowBounds,
                             protectedFocus, browserFocus, windowTitle, sourceLocationChanged)

  Uuid id;
  Date timestamp;
  Stage stage = Stage::windowCheck;
  std::optional<Reason> reason;
  std::int64_t elapsedMilliseconds = 0;
  std::optional<ActivityInputMaskFailure> maskFailure;
  std::int64_t checkedNodes = 0;  ///< Nodes the input-mask walk looked at.
  std::optional<ActivityOCRDiagnostics> recognition;
  /// Why recognised text was not taken into the capture.
  std::optional<ActivityCaptureReason> deliveryRejection;
  std::optional<std::int64_t> systemErrorCode;

  bool operator==(const ActivityOCRAttempt&) const = default;
};
BOOST_DESCRIBE_STRUCT(ActivityOCRAttempt, (),
                      (id, timestamp, stage, reason, elapsedMilliseconds, maskFailure, checkedNodes, recognition,
                       deliveryRejection, systemErrorCode))

}  // namespace tessaryn
