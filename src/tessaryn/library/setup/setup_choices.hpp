#pragma once

#include <boost/describe.hpp>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tessaryn/foundation/os/environment.hpp"
#include "tessaryn/library/config/app_config.hpp"
#include "tessaryn/library/model/detection_config.hpp"

namespace tessaryn {

/// Where setup keeps meeting transcripts: in the store only (`meetingStorage` "tessarynOnly"), or
/// also as Markdown notes in folders ("folderExport"). Coded as its case name.
enum class SetupStorage { local, markdown };
BOOST_DESCRIBE_ENUM(SetupStorage, local, markdown)

/// The user's answers in the setup flow. Every answer is optional: an absent one leaves its setting
/// as it is.
struct SetupChoices {
  std::optional<SetupStorage> storage{};
  std::optional<std::string> exportFolder{};  ///< The notes destination's folder; a leading "~" is expanded.
  std::optional<bool> microphone{};
  std::optional<bool> systemAudio{};
  std::optional<std::string> microphoneDevice{};  ///< The empty text clears the device.
  std::optional<std::string> transcriptionEngine{};
  std::optional<std::string> transcriptionLanguage{};
  std::optional<bool> meetingDetection{};
  std::optional<bool> stopReminders{};
  std::optional<std::int64_t> keepAudioDays{};  ///< 0 clears the day limit.
  std::optional<bool> deleteAudioAfterExport{};

  /// The settings that these answers make of `config`, whose meeting-detection settings in effect are
  /// `detection`. Throws `TessarynError` (configuration) with a sentence that says what to choose
  /// instead for the first answer that cannot be taken. Looks at folders on disk (whether they exist
  /// and are folders) and changes nothing.
  ///
  /// A meeting-detection answer moves the settings in effect into the settings' own group, so the
  /// stand-alone detection file no longer applies. An export folder replaces the path of the notes
  /// destination (`AppConfig::notesDestinationIndex`) or adds one, and turns on Markdown storage.
  AppConfig applied(const AppConfig& config, const DetectionConfig& detection,
                    const Environment& environment = Environment::ofProcess()) const;

  bool operator==(const SetupChoices&) const = default;
};
BOOST_DESCRIBE_STRUCT(SetupChoices, (),
                      (storage, exportFolder, microphone, systemAudio, microphoneDevice, transcriptionEngine,
                       transcriptionLanguage, meetingDetection, stopReminders, keepAudioDays, deleteAudioAfterExport))

namespace SetupRules {

/// The transcription engines setup offers.
inline constexpr std::string_view transcriptionEngines[] = {"speech-analyzer", "parakeet", "whisper-cpp"};

/// The longest language code, in characters.
inline constexpr std::size_t maximumLanguageCharacters = 64;

/// The file-name template of the notes destination that setup adds.
inline constexpr std::string_view notesFilenameTemplate = "mtg-{{date}}-{{title_slug}}.md";

/// Whether `code` is 1 to 64 characters of letters, marks, numbers, "-" and "_".
bool isLanguageCode(std::string_view code);

}  // namespace SetupRules

}  // namespace tessaryn
