#pragma once

#include <boost/describe.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tessaryn/library/config/app_config.hpp"
#include "tessaryn/library/model/detection_config.hpp"
#include "tessaryn/library/model/transcript_storage_mode.hpp"
#include "tessaryn/library/setup/setup_choices.hpp"

namespace tessaryn {

/// The meeting-detection and audio-retention answers of setup. It stands outside `SetupSettings`,
/// which holds it as an optional, so that it is a complete, default-constructible type there.
struct SetupPreferences {
  bool meetingDetection = true;
  bool stopReminders = true;
  std::optional<std::int64_t> keepAudioDays;
  bool deleteAudioAfterExport = true;

  bool operator==(const SetupPreferences&) const = default;
};
BOOST_DESCRIBE_STRUCT(SetupPreferences, (), (meetingDetection, stopReminders, keepAudioDays, deleteAudioAfterExport))

/// The settings that setup can change, as the user sees them. A setup plan compares these, and only
/// these, to decide whether the settings on disk are still those that were previewed.
struct SetupSettings {
  /// One Markdown export folder.
  struct Destination {
    std::string id;
    std::string path;

    bool operator==(const Destination&) const = default;
  };

  using Preferences = SetupPreferences;

  /// `markdown` for "folderExport", `local` for "tessarynOnly"; when nothing is stored, `markdown`
  /// exactly when there is a destination.
  SetupStorage storage = SetupStorage::local;
  std::optional<TranscriptStorageMode> savedStorage;  ///< `meetingStorage` as stored.
  std::vector<Destination> exportFolders;
  bool microphone = true;
  bool systemAudio = true;
  std::optional<std::string> microphoneDevice;
  std::string transcriptionEngine;
  std::string transcriptionLanguage;
  std::optional<Preferences> preferences;  ///< Present whenever detection settings are given.

  /// The summary of `config`; `preferences` only when `detection` is given.
  static SetupSettings of(const AppConfig& config, const std::optional<DetectionConfig>& detection);

  bool operator==(const SetupSettings&) const = default;
};
BOOST_DESCRIBE_STRUCT(SetupSettings::Destination, (), (id, path))
BOOST_DESCRIBE_STRUCT(SetupSettings, (),
                      (storage, savedStorage, exportFolders, microphone, systemAudio, microphoneDevice,
                       transcriptionEngine, transcriptionLanguage, preferences))

}  // namespace tessaryn
