#pragma once

#include <boost/describe.hpp>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/foundation/os/free_space.hpp"
#include "tessaryn/library/model/agent_transcript_provider.hpp"

namespace tessaryn {

/// The latest result of collecting one source, identified by provider and input path.
struct AgentSourceCollectionStatus {
  AgentTranscriptProvider provider = AgentTranscriptProvider::claudeCode;
  std::string inputPath;  ///< As configured.
  Date startedAt;
  Date completedAt;
  /// When the latest collection of the source without any error ended; absent until one did.
  std::optional<Date> lastSuccessAt;
  std::int64_t imported = 0;
  std::int64_t unchanged = 0;
  std::int64_t skipped = 0;
  std::int64_t errorCount = 0;      ///< Every error of the source in that run.
  std::vector<std::string> errors;  ///< The first `errorLimit` of them.

  bool operator==(const AgentSourceCollectionStatus&) const = default;
};
BOOST_DESCRIBE_STRUCT(AgentSourceCollectionStatus, (),
                      (provider, inputPath, startedAt, completedAt, lastSuccessAt, imported, unchanged, skipped,
                       errorCount, errors))

/// "agent-imports/collection-status.json": one status per source the runs collected, and the
/// errors of the latest run's metadata refresh. Written only by collection runs, under the lease.
struct AgentCollectionHistory {
  /// The most error texts a status, and the run errors, keep.
  static constexpr std::size_t errorLimit = 50;

  std::vector<AgentSourceCollectionStatus> sources;  ///< The latest collected sources last.
  std::vector<std::string> runErrors;

  /// The history below a store root; the empty history when there is no file. Throws the read or
  /// decoding error.
  static AgentCollectionHistory load(const std::filesystem::path& storeRoot);
  /// Writes the file atomically with mode 0600.
  void save(const std::filesystem::path& storeRoot) const;

  /// The first status of this provider and input path.
  const AgentSourceCollectionStatus* status(AgentTranscriptProvider provider, std::string_view inputPath) const;
  /// Removes every status of the same provider and input path, then appends `status`.
  void upsert(AgentSourceCollectionStatus status);

  bool operator==(const AgentCollectionHistory&) const = default;
};
BOOST_DESCRIBE_STRUCT(AgentCollectionHistory, (), (sources, runErrors))

/// The free room of a volume, as the collection weighs it.
struct CollectionDiskSpace {
  static constexpr std::int64_t lowSpaceBytes = std::int64_t{5} << 30;
  /// Collection and the metadata refresh pause below it.
  static constexpr std::int64_t pauseBytes = std::int64_t{2} << 30;
  static constexpr std::int64_t minimumBytes = std::int64_t{1} << 30;

  std::int64_t availableBytes = 0;

  /// The room of the volume that holds `path`. Throws the file system's error.
  static CollectionDiskSpace current(const std::filesystem::path& path, const VolumeSpace& space = systemVolumeSpace());
  /// Nothing when the room cannot be read: that never pauses a run.
  static std::optional<CollectionDiskSpace> probe(const std::filesystem::path& path, const VolumeSpace& space);

  bool isLow() const { return availableBytes < lowSpaceBytes; }
  bool requiresPause() const { return availableBytes < pauseBytes; }
};

}  // namespace tessaryn
