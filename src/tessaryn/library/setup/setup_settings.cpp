#include "tessaryn/library/setup/setup_settings.hpp"

namespace tessaryn {
namespace {

SetupStorage storageShown(const AppConfig& config) {
  if (config.meetingStorage) {
    return *config.meetingStorage == TranscriptStorageMode::folderExport ? SetupStorage::markdown : SetupStorage::local;
  }
  return config.destinations.empty() ? SetupStorage::local : SetupStorage::markdown;
}

SetupSettings::Preferences preferencesOf(const AppConfig& config, const DetectionConfig& detection) {
  return {detection.enabled, detection.stopGuard.enabled, config.retention.keepAudioDays,
          config.retention.deleteAudioAfterExport};
}

}  // namespace

SetupSettings SetupSettings::of(const AppConfig& config, const std::optional<DetectionConfig>& detection) {
  SetupSettings settings;
  settings.storage = storageShown(config);
  settings.savedStorage = config.meetingStorage;
  for (const auto& destination : config.destinations)
    settings.exportFolders.push_back({destination.id, destination.path});
  settings.microphone = config.capture.microphone;
  settings.systemAudio = config.capture.systemAudio;
  settings.microphoneDevice = config.capture.microphoneDeviceName;
  settings.transcriptionEngine = config.engine.type;
  settings.transcriptionLanguage = config.engine.language;
  if (detection) settings.preferences = preferencesOf(config, *detection);
  return settings;
}

}  // namespace tessaryn
