#include "tessaryn/library/maintenance/search_readers_guard.hpp"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/json/value.hpp"
#include "tessaryn/foundation/os/bounded_read.hpp"
#include "tessaryn/foundation/os/file_error.hpp"
#include "tessaryn/library/maintenance/cleanup_stamp.hpp"

namespace tessaryn {

namespace fs = std::filesystem;

namespace {

// A marker holds one small object; anything larger is not one of ours.
constexpr std::size_t maximumMarkerBytes = std::size_t{64} * 1024;

[[noreturn]] void refuseActiveReader() {
  throw TessarynError::configuration("A local search or agent retrieval is active. Wait, then apply again.");
}

// The positive 32-bit process id of a marker, or nothing when the marker names none.
std::optional<pid_t> readerProcessOf(const json::Value& marker) {
  const json::Value* pid = marker.isObject() ? marker.find("pid") : nullptr;
  if (pid == nullptr || !pid->isNumber()) return std::nullopt;
  std::int64_t value = 0;
  try {
    value = pid->asInt64();
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (value <= 0 || value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  return static_cast<pid_t>(value);
}

bool isGone(pid_t process) { return ::kill(process, 0) != 0 && errno == ESRCH; }

// The folder's entry names, hidden ones included, in listing order.
std::vector<fs::path> entriesOf(const fs::path& folder) {
  std::vector<fs::path> entries;
  for (const auto& entry : fs::directory_iterator(folder)) entries.push_back(entry.path());
  return entries;
}

void removeStaleMarker(const fs::path& marker) {
  if (::unlink(marker.c_str()) != 0) throwFileError("unlink", marker);
}

}  // namespace

void checkNoActiveReaders(const fs::path& root) {
  const fs::path folder = root / searchReadersFolderName;
  struct stat status{};
  if (::lstat(folder.c_str(), &status) != 0 && errno == ENOENT) return;

  CleanupStamp::take(folder, root, CleanupItemType::directory);
  for (const auto& entry : entriesOf(folder)) {
    const auto stamp = CleanupStamp::take(entry, root, CleanupItemType::regularFile);
    const auto marker = json::parse(readRegularFile(stamp.path, maximumMarkerBytes, LinkPolicy::refuse));
    const auto process = readerProcessOf(marker);
    if (!process || !isGone(*process)) refuseActiveReader();
    removeStaleMarker(stamp.path);
  }
}

}  // namespace tessaryn
