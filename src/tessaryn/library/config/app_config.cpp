#include "tessaryn/library/config/app_config.hpp"

#include "tessaryn/foundation/json/tessaryn_json.hpp"
#include "tessaryn/foundation/os/tilde_expansion.hpp"
#include "tessaryn/library/config/detection_file.hpp"
#include "tessaryn/library/config/settings_file.hpp"
#include "tessaryn/library/config/support_locations.hpp"

namespace tessaryn {
namespace {

constexpr std::string_view notesDestinationID = "notes";

// Only the two folder paths that people write by hand are expanded; engine paths stay as written.
void expandStoredPaths(AppConfig& config, const Environment& environment) {
  config.storePath = expandingTilde(config.storePath, environment);
  for (auto& destination : config.destinations) destination.path = expandingTilde(destination.path, environment);
}

}  // namespace

AppConfig AppConfig::firstRun(const Environment& environment) {
  AppConfig config;
  config.storePath = defaultStoreURL(environment).string();
  return config;
}

AppConfig AppConfig::load(const std::filesystem::path& file, const Environment& environment) {
  const auto text = SettingsFile::read(file, maximumFileBytes);
  if (!text) return firstRun(environment);
  auto config = TessarynJSON::decode<AppConfig>(*text);
  expandStoredPaths(config, environment);
  return config;
}

void AppConfig::save(const std::filesystem::path& file) const {
  SettingsFile::write(file, TessarynJSON::encode(*this));
}

void AppConfig::saveLocked(const std::filesystem::path& file) const {
  withSettingsLock(file, [&] { save(file); });
}

AppConfig AppConfig::updateLocked(const std::filesystem::path& file, const std::function<bool(AppConfig&)>& change,
                                  const Environment& environment) {
  return withSettingsLock(file, [&] {
    auto config = load(file, environment);
    if (change(config)) config.save(file);
    return config;
  });
}

DetectionConfig AppConfig::detectionSettings(const std::filesystem::path& file) const {
  if (meetingDetection) return *meetingDetection;
  return loadDetectionConfig(legacyDetectionURLBeside(file));
}

bool AppConfig::exportsToFolders() const { return meetingStorage != TranscriptStorageMode::tessarynOnly; }

std::vector<FolderDestinationConfig> AppConfig::activeDestinations() const {
  if (!exportsToFolders()) return {};
  return destinations;
}

void AppConfig::settleMeetingStorage() {
  if (!meetingStorage && destinations.empty()) meetingStorage = TranscriptStorageMode::tessarynOnly;
}

std::optional<std::size_t> AppConfig::notesDestinationIndex() const {
  for (std::size_t index = 0; index < destinations.size(); ++index) {
    if (destinations[index].id == notesDestinationID) return index;
  }
  if (destinations.size() == 1) return 0;
  return std::nullopt;
}

bool AppConfig::syncsSpeakerProfiles() const { return !sync || sync->speakerProfiles.value_or(true); }

}  // namespace tessaryn
