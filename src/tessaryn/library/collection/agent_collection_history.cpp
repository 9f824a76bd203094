#include "tessaryn/library/collection/agent_collection_history.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <limits>
#include <system_error>

#include "tessaryn/foundation/json/tessaryn_json.hpp"
#include "tessaryn/foundation/os/atomic_write.hpp"
#include "tessaryn/foundation/os/bounded_read.hpp"
#include "tessaryn/foundation/os/file_error.hpp"

namespace tessaryn {
namespace {

constexpr std::size_t largestHistory = std::size_t{64} << 20;

std::filesystem::path historyFile(const std::filesystem::path& storeRoot) {
  return storeRoot / "agent-imports" / "collection-status.json";
}

}  // namespace

AgentCollectionHistory AgentCollectionHistory::load(const std::filesystem::path& storeRoot) {
  const std::filesystem::path file = historyFile(storeRoot);
  // The status is a report that every run writes whole, so one that cannot be looked at is begun again.
  std::error_code error;
  if (!std::filesystem::exists(std::filesystem::symlink_status(file, error))) return {};
  return TessarynJSON::decode<AgentCollectionHistory>(readRegularFile(file, largestHistory));
}

void AgentCollectionHistory::save(const std::filesystem::path& storeRoot) const {
  const std::filesystem::path file = historyFile(storeRoot);
  writeFileAtomically(file, TessarynJSON::encode(*this), {.mode = 0600});
  if (::chmod(file.c_str(), 0600) != 0) throwFileError("chmod", file);
}

const AgentSourceCollectionStatus* AgentCollectionHistory::status(AgentTranscriptProvider provider,
                                                                  std::string_view inputPath) const {
  const auto found = std::ranges::find_if(
      sources, [&](const auto& status) { return status.provider == provider && status.inputPath == inputPath; });
  return found == sources.end() ? nullptr : &*found;
}

void AgentCollectionHistory::upsert(AgentSourceCollectionStatus status) {
  std::erase_if(sources, [&](const auto& stored) {
    return stored.provider == status.provider && stored.inputPath == status.inputPath;
  });
  sources.push_back(std::move(status));
}

CollectionDiskSpace CollectionDiskSpace::current(const std::filesystem::path& path, const VolumeSpace& space) {
  const std::uint64_t available = space.availableBytes(path);
  constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  return {static_cast<std::int64_t>(std::min(available, largest))};
}

std::optional<CollectionDiskSpace> CollectionDiskSpace::probe(const std::filesystem::path& path,
                                                              const VolumeSpace& space) {
  try {
    return current(path, space);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace tessaryn
