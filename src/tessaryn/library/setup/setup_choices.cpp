#include "tessaryn/library/setup/setup_choices.hpp"

#include <algorithm>
#include <filesystem>

#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/os/tilde_expansion.hpp"
#include "tessaryn/foundation/text/graphemes.hpp"
#include "tessaryn/foundation/text/unicode_properties.hpp"
#include "tessaryn/foundation/text/utf8.hpp"
#include "tessaryn/library/setup/setup_plan.hpp"

namespace tessaryn {
namespace {

constexpr std::string_view notesDestinationID = "notes";

[[noreturn]] void refuse(const char* sentence) { throw TessarynError::configuration(sentence); }

bool isAbsoluteWithoutNul(std::string_view path) {
  return path.starts_with('/') && path.find('\0') == std::string_view::npos;
}

// The folder as a file URL would standardise it: "." and ".." resolved by their text, repeated and
// trailing slashes dropped.
std::string standardisedFolder(std::string_view path) {
  auto text = std::filesystem::path(path).lexically_normal().string();
  while (text.size() > 1 && text.ends_with('/')) text.pop_back();
  return text;
}

void applyMeetingDetection(const SetupChoices& choices, const DetectionConfig& detection, AppConfig& config) {
  if (!choices.meetingDetection && !choices.stopReminders) return;
  auto group = detection;
  if (choices.meetingDetection) group.enabled = *choices.meetingDetection;
  if (choices.stopReminders) group.stopGuard.enabled = *choices.stopReminders;
  config.meetingDetection = group;
}

void applyAudioRetention(const SetupChoices& choices, AppConfig& config) {
  if (choices.keepAudioDays) {
    if (*choices.keepAudioDays < 0) refuse("Choose a nonnegative number of retention days.");
    config.retention.keepAudioDays = *choices.keepAudioDays == 0 ? std::nullopt : choices.keepAudioDays;
  }
  if (choices.deleteAudioAfterExport) config.retention.deleteAudioAfterExport = *choices.deleteAudioAfterExport;
}

std::string exportFolderPath(std::string_view answer, const Environment& environment) {
  const auto expanded = expandingTilde(answer, environment);
  if (!isAbsoluteWithoutNul(expanded)) refuse("Choose an absolute path for the Markdown folder.");
  auto folder = standardisedFolder(expanded);
  if (!SetupPlan::isUsableExportFolder(folder))
    refuse("The Markdown destination is an existing file. Choose a folder.");
  return folder;
}

void applyExportFolder(const SetupChoices& choices, AppConfig& config, const Environment& environment) {
  if (!choices.exportFolder) return;
  if (choices.storage == SetupStorage::local) refuse("Choose Markdown storage to use an export folder.");
  auto folder = exportFolderPath(*choices.exportFolder, environment);
  if (const auto index = config.notesDestinationIndex()) {
    config.destinations[*index].path = std::move(folder);
  } else {
    config.destinations.push_back(FolderDestinationConfig{
        std::string(notesDestinationID), std::move(folder), std::string(SetupRules::notesFilenameTemplate), {}});
  }
  config.meetingStorage = TranscriptStorageMode::folderExport;
}

void applyStorage(const SetupChoices& choices, AppConfig& config) {
  if (choices.storage) {
    config.meetingStorage = *choices.storage == SetupStorage::local ? TranscriptStorageMode::tessarynOnly
                                                                    : TranscriptStorageMode::folderExport;
  }
  const bool needsDestinations = choices.storage == SetupStorage::markdown || choices.exportFolder;
  if (!needsDestinations) return;
  const bool allUsable = std::ranges::all_of(config.destinations, [](const FolderDestinationConfig& destination) {
    return SetupPlan::isUsableExportFolder(destination.path);
  });
  if (config.destinations.empty() || !allUsable) refuse("Choose a folder for Markdown export.");
}

void applyAudioSources(const SetupChoices& choices, AppConfig& config) {
  if (!choices.microphone && !choices.systemAudio) return;
  if (choices.microphone) config.capture.microphone = *choices.microphone;
  if (choices.systemAudio) config.capture.systemAudio = *choices.systemAudio;
  if (!config.capture.microphone && !config.capture.systemAudio) {
    refuse("Keep at least one meeting audio source enabled.");
  }
}

void applyMicrophoneDevice(const SetupChoices& choices, AppConfig& config) {
  if (!choices.microphoneDevice) return;
  config.capture.microphoneDeviceName = choices.microphoneDevice->empty() ? std::nullopt : choices.microphoneDevice;
}

void applyEngine(const SetupChoices& choices, AppConfig& config) {
  if (!choices.transcriptionEngine) return;
  if (std::ranges::find(SetupRules::transcriptionEngines, *choices.transcriptionEngine) ==
      std::end(SetupRules::transcriptionEngines)) {
    refuse("Choose speech-analyzer, parakeet, or whisper-cpp.");
  }
  config.engine.type = *choices.transcriptionEngine;
}

void applyLanguage(const SetupChoices& choices, AppConfig& config) {
  if (!choices.transcriptionLanguage) return;
  if (!SetupRules::isLanguageCode(*choices.transcriptionLanguage)) {
    refuse("Choose a language code such as en or en-US.");
  }
  config.engine.language = *choices.transcriptionLanguage;
}

bool isLanguageCodePoint(char32_t codePoint) {
  return isAlphanumeric(codePoint) || codePoint == U'-' || codePoint == U'_';
}

}  // namespace

namespace SetupRules {

bool isLanguageCode(std::string_view code) {
  if (code.empty() || hasMoreCharactersThan(code, maximumLanguageCharacters)) return false;
  if (!isValidUtf8(code)) return false;
  for (const char32_t codePoint : CodePoints(code)) {
    if (!isLanguageCodePoint(codePoint)) return false;
  }
  return true;
}

}  // namespace SetupRules

AppConfig SetupChoices::applied(const AppConfig& config, const DetectionConfig& detection,
                                const Environment& environment) const {
  // The order decides which refusal a user sees first when several answers are wrong.
  auto proposed = config;
  applyMeetingDetection(*this, detection, proposed);
  applyAudioRetention(*this, proposed);
  applyExportFolder(*this, proposed, environment);
  applyStorage(*this, proposed);
  applyAudioSources(*this, proposed);
  applyMicrophoneDevice(*this, proposed);
  applyEngine(*this, proposed);
  applyLanguage(*this, proposed);
  return proposed;
}

}  // namespace tessaryn
