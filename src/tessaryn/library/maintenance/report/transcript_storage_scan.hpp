#pragma once

#include <filesystem>
#include <optional>
#include <stop_token>

#include "tessaryn/foundation/core/clock.hpp"
#include "tessaryn/foundation/os/environment.hpp"
#include "tessaryn/library/config/app_config.hpp"
#include "tessaryn/library/maintenance/report/storage_file.hpp"
#include "tessaryn/library/maintenance/report/transcript_storage_report.hpp"

namespace tessaryn {

/// The folders around the library that a storage scan measures besides the store root.
struct StorageScanFolders {
  /// The product's support folder: "addons/local-search", "client-config-backups" and "models".
  std::optional<std::filesystem::path> support;
  /// The local Activity database's folder. The models folder is measured only with it.
  std::optional<std::filesystem::path> activity;
};

/// What a scan reads besides the folders; tests replace them.
struct StorageScanContext {
  const Clock* clock = &systemClock();
  /// For "~" in export folders.
  Environment environment = Environment::ofProcess();
  StorageProgress progress;
  std::stop_token stop;
};

/// Measures, without changing anything and without a lock, the disk use of the library and the
/// folders around it: every regular file in one of the sixteen categories, logical and allocated
/// bytes with hard-linked data counted once (also across folders), the review candidates and
/// duplicates that `options` ask for, and the bytes behind three cleanup kinds. No link is ever
/// followed. Writers in other processes are reported, not stopped: a manifest that changed during
/// the scan, or an index or collection update under way, add a warning, and per-file trouble
/// becomes one of at most 20 warnings.
///
/// Throws `TessarynError::configuration` when an export folder holds the store root, and
/// `Cancelled`; nothing else ends a scan.
TranscriptStorageReport scanTranscriptStorage(const AppConfig& config, const StorageScanFolders& folders,
                                              const TranscriptStorageOptions& options,
                                              const StorageScanContext& context = {});

}  // namespace tessaryn
