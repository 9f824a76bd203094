#include "tessaryn/foundation/os/owner_marker.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <optional>
#include <string>
#include <system_error>

#include "tessaryn/foundation/core/checked_number.hpp"
#include "tessaryn/foundation/json/coding.hpp"
#include "tessaryn/foundation/os/bounded_read.hpp"
#include "tessaryn/foundation/os/exclusive_create.hpp"

namespace tessaryn::OwnerMarker {
namespace {

constexpr std::size_t maximumMarkerBytes = 4096;

// What a marker holds, when it can be understood at all.
std::optional<pid_t> readOwner(const std::filesystem::path& path) {
  try {
    const json::Value marker = json::parse(readRegularFile(path, maximumMarkerBytes, LinkPolicy::refuse));
    const json::Value* pid = marker.find("pid");
    if (!pid || !pid->isNumber()) return std::nullopt;
    if (pid->isInteger()) return checkedCast<pid_t>(pid->asInt64());
    return exactInteger<pid_t>(pid->asDouble());
  } catch (...) {
    return std::nullopt;
  }
}

bool processExists(pid_t pid) { return kill(pid, 0) == 0 || errno != ESRCH; }

}  // namespace

void write(const std::filesystem::path& path) {
  json::Value marker = json::Value::Object{};
  marker["pid"] = static_cast<std::int64_t>(getpid());
  writeNewFile(path, json::encode(marker));
}

bool isLive(const std::filesystem::path& path) {
  struct stat status{};
  if (lstat(path.c_str(), &status) != 0) return errno != ENOENT;
  if (!S_ISREG(status.st_mode) || status.st_size > static_cast<off_t>(maximumMarkerBytes)) return true;
  const auto owner = readOwner(path);
  if (!owner || *owner <= 0) return true;
  return processExists(*owner);
}

void release(const std::filesystem::path& path) {
  const auto owner = readOwner(path);
  if (!owner || *owner != getpid()) return;
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

void removeStale(const std::filesystem::path& path) {
  // A marker that cannot be looked for is left in place: only one that is certainly stale goes.
  std::error_code ignored;
  if (!std::filesystem::exists(std::filesystem::symlink_status(path, ignored)) || isLive(path)) return;
  std::filesystem::remove(path, ignored);
}

}  // namespace tessaryn::OwnerMarker
