#pragma once

#include <boost/describe.hpp>
#include <optional>
#include <string>

namespace tessaryn {

/// Meeting audio capture of the settings ("capture"). `microphone` and `systemAudio` are required
/// when read; the initialisers are the first-run values.
struct CaptureConfig {
  bool microphone = true;
  bool systemAudio = true;
  std::optional<std::string> microphoneDeviceName;  ///< Absent: none chosen.
  std::optional<bool> echoSuppression;
  std::optional<bool> echoCancellation;
  std::optional<bool> voiceProcessing;
  std::optional<double> echoOverlapThreshold;

  bool operator==(const CaptureConfig&) const = default;
};
BOOST_DESCRIBE_STRUCT(CaptureConfig, (),
                      (microphone, systemAudio, microphoneDeviceName, echoSuppression, echoCancellation,
                       voiceProcessing, echoOverlapThreshold))

}  // namespace tessaryn
