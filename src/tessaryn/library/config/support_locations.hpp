#pragma once

#include <filesystem>
#include <string_view>

#include "tessaryn/foundation/os/environment.hpp"
#include "tessaryn/foundation/os/file_lock.hpp"
#include "tessaryn/foundation/os/path_components.hpp"

namespace tessaryn {

/// "config.json" in the product support folder: the settings file.
std::filesystem::path defaultConfigURL(const Environment& environment = Environment::ofProcess());

/// "store" in the product support folder: the transcript store root of a first-run configuration.
std::filesystem::path defaultStoreURL(const Environment& environment = Environment::ofProcess());

/// "models/ggml-base.en.bin" in the product support folder: where the speech model file is looked
/// for by default.
std::filesystem::path defaultModelURL(const Environment& environment = Environment::ofProcess());

/// "detection.json" in the product support folder: the stand-alone meeting-detection file.
std::filesystem::path legacyDetectionURL(const Environment& environment = Environment::ofProcess());

/// "detection.json" beside the settings file `settingsFile`, wherever that is kept.
std::filesystem::path legacyDetectionURLBeside(const std::filesystem::path& settingsFile);

/// The name of the lock file that every writer of a settings file holds, in that file's folder.
inline constexpr std::string_view settingsLockName = "config-write.lock";

/// Runs `body` while holding the settings lock of the settings file at `settingsFile`: the lock
/// "config-write.lock" in that file's own folder, waited for when another writer holds it. The
/// folder is created when missing. Every write of a settings file happens inside this lock; a
/// change that depends on what the file holds loads, changes and saves inside one holding. Errors
/// are those of `withFileLock`, and the body's own.
template <typename Body>
auto withSettingsLock(const std::filesystem::path& settingsFile, Body&& body) -> std::invoke_result_t<Body&> {
  return withFileLock(folderOf(settingsFile), settingsLockName, true, body);
}

}  // namespace tessaryn
