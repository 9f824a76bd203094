#pragma once

#include <boost/describe.hpp>
#include <cstdint>
#include <optional>
#include <string>

namespace tessaryn {

/// The transcription engine of the settings ("engine"). The initialisers are the first-run values;
/// `type`, `language` and `threads` are required when read.
struct EngineConfig {
  std::string type = "speech-analyzer";
  std::optional<std::string> binaryPath;  ///< Stored as written, without "~" expansion.
  std::optional<std::string> modelPath;   ///< Stored as written.
  std::string language = "en";
  std::int64_t threads = 0;
  std::optional<bool> diarization;
  std::optional<double> diarizationThreshold;
  std::optional<std::int64_t> diarizationMinSpeakers;
  std::optional<std::int64_t> diarizationMaxSpeakers;
  std::optional<double> speakerMatchThreshold;
  std::optional<double> diarizationFa;
  std::optional<double> diarizationFb;
  std::optional<bool> passageFingerprints;

  /// `passageFingerprints`, on when absent.
  bool collectsPassageFingerprints() const { return passageFingerprints.value_or(true); }

  bool operator==(const EngineConfig&) const = default;
};
BOOST_DESCRIBE_STRUCT(EngineConfig, (),
                      (type, binaryPath, modelPath, language, threads, diarization, diarizationThreshold,
                       diarizationMinSpeakers, diarizationMaxSpeakers, speakerMatchThreshold, diarizationFa,
                       diarizationFb, passageFingerprints))

}  // namespace tessaryn
