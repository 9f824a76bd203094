#pragma once

#include <boost/describe.hpp>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tessaryn/foundation/os/environment.hpp"
#include "tessaryn/library/model/agent_transcript_collection_config.hpp"
#include "tessaryn/library/model/canonical_compression_config.hpp"
#include "tessaryn/library/model/capture_config.hpp"
#include "tessaryn/library/model/detection_config.hpp"
#include "tessaryn/library/model/engine_config.hpp"
#include "tessaryn/library/model/folder_destination_config.hpp"
#include "tessaryn/library/model/retention_config.hpp"
#include "tessaryn/library/model/sync_config.hpp"
#include "tessaryn/library/model/transcript_search_config.hpp"
#include "tessaryn/library/model/transcript_storage_mode.hpp"

namespace tessaryn {

/// The settings of the meeting and library facilities: the document "config.json" in the product
/// support folder (docs/formats/settings.md), or any other file a caller names.
///
/// `storePath`, `destinations`, `engine`, `capture` and `retention` are required, and so are the
/// keys their records mark required: nothing is filled in for them. Every other group is optional
/// and left out when absent. Unknown keys are dropped. `meetingDetection` reads tolerantly, each
/// missing key taking its default.
///
/// A load never writes; every save replaces the file whole, so loads need no lock. Writers hold the
/// settings lock ("config-write.lock" in the file's folder): `saveLocked` for a whole replacement,
/// `updateLocked` for a change that depends on what the file holds. The file and its folder get the
/// system's default permissions.
struct AppConfig {
  std::optional<TranscriptStorageMode> meetingStorage;  ///< Absent: the destinations decide.
  std::optional<CanonicalCompressionConfig> canonicalCompression;
  std::optional<bool> automaticOriginalDeduplication;
  std::optional<bool> automaticOlderOriginalCleanup;
  std::optional<TranscriptSearchConfig> transcriptSearch;
  std::optional<AgentTranscriptCollectionConfig> agentTranscripts;
  std::string storePath;                              ///< The transcript store root; "~" is expanded on load.
  std::vector<FolderDestinationConfig> destinations;  ///< Each `path` has "~" expanded on load.
  EngineConfig engine;
  CaptureConfig capture;
  RetentionConfig retention;
  /// Absent: the stand-alone "detection.json" beside the settings file applies.
  std::optional<DetectionConfig> meetingDetection;
  std::optional<SyncConfig> sync;
  std::optional<std::string> userName;  ///< The user's own name, which note templates show.

  /// The largest settings file that is read.
  static constexpr std::size_t maximumFileBytes = std::size_t{16} * 1024 * 1024;

  /// The first-run configuration: the default store root, no destinations, and the first-run
  /// values of the engine, capture and retention records; every optional group absent.
  static AppConfig firstRun(const Environment& environment = Environment::ofProcess());

  /// The settings in `file`, or the first-run configuration when there is no file. "~" and "~name"
  /// at the start of `storePath` and of each destination's `path` become home folders; no other
  /// field is expanded. Throws the file system's error when the file cannot be read, and the
  /// decoder's `json::DecodingError` when it is not valid settings; never writes.
  static AppConfig load(const std::filesystem::path& file, const Environment& environment = Environment::ofProcess());

  /// Writes the settings to `file` (creating its folders) in the stored form, replacing any earlier
  /// file atomically. Takes no lock: use it only inside the settings lock.
  void save(const std::filesystem::path& file) const;

  /// `save` inside the settings lock of `file`, waiting for other writers.
  void saveLocked(const std::filesystem::path& file) const;

  /// Loads, changes and saves inside one holding of the settings lock of `file`. `change` edits the
  /// loaded settings and returns whether they are to be saved; when it returns false or throws, the
  /// file is left as it was (a throw reaches the caller). Returns the settings as they then stand.
  static AppConfig updateLocked(const std::filesystem::path& file, const std::function<bool(AppConfig&)>& change,
                                const Environment& environment = Environment::ofProcess());

  /// The meeting-detection settings in effect for these settings, read from `file`: the group when
  /// present, else the stand-alone "detection.json" beside `file`, else every default. Reads only.
  DetectionConfig detectionSettings(const std::filesystem::path& file) const;

  /// False only when `meetingStorage` is `tessarynOnly`.
  bool exportsToFolders() const;
  /// The destinations meetings are exported to: none for `tessarynOnly`, otherwise all of them.
  std::vector<FolderDestinationConfig> activeDestinations() const;
  /// Settles an absent `meetingStorage` with no destinations as `tessarynOnly`; changes nothing else.
  void settleMeetingStorage();
  /// The first destination with the id "notes"; without one, 0 when there is exactly one
  /// destination, else nothing.
  std::optional<std::size_t> notesDestinationIndex() const;
  /// `sync.speakerProfiles`, on when either is absent.
  bool syncsSpeakerProfiles() const;

  bool operator==(const AppConfig&) const = default;
};
BOOST_DESCRIBE_STRUCT(AppConfig, (),
                      (meetingStorage, canonicalCompression, automaticOriginalDeduplication,
                       automaticOlderOriginalCleanup, transcriptSearch, agentTranscripts, storePath, destinations,
                       engine, capture, retention, meetingDetection, sync, userName))

}  // namespace tessaryn
