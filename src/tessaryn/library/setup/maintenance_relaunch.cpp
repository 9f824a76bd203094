#include "tessaryn/library/setup/maintenance_relaunch.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <system_error>

#include "tessaryn/foundation/json/value.hpp"
#include "tessaryn/foundation/os/bounded_read.hpp"

namespace tessaryn::MaintenanceRelaunch {
namespace {

// The marker's own checks, before its content is read.
bool isSmallRegularFileOfThisUser(const std::filesystem::path& marker) {
  struct stat status{};
  if (::lstat(marker.c_str(), &status) != 0) return false;
  if (!S_ISREG(status.st_mode)) return false;
  if (status.st_size < 0 || static_cast<std::size_t>(status.st_size) > maximumMarkerBytes) return false;
  return status.st_uid == ::getuid();
}

// The marker's `createdAt`, when its content is a marker at all.
std::optional<double> creationTimeOf(const std::filesystem::path& marker) {
  try {
    const auto value = json::parse(readRegularFile(marker, maximumMarkerBytes, LinkPolicy::refuse));
    if (!value.isObject()) return std::nullopt;
    const auto* reason = value.find("reason");
    if (reason == nullptr || !reason->isString() || reason->asString() != markerReason) return std::nullopt;
    const auto* createdAt = value.find("createdAt");
    if (createdAt == nullptr || !createdAt->isNumber()) return std::nullopt;
    return createdAt->asDouble();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

bool consumeMarker(const std::filesystem::path& folder, Date now) {
  const auto marker = folder / markerFileName;
  if (!isSmallRegularFileOfThisUser(marker)) return false;
  const auto createdAt = creationTimeOf(marker);
  if (!createdAt) return false;
  const double age = now.secondsSince1970() - *createdAt;
  // Removed whatever its age, so a marker is taken once; a failed removal changes no answer.
  std::error_code ignored;
  std::filesystem::remove(marker, ignored);
  return age >= 0 && age <= maximumMarkerAgeSeconds;
}

}  // namespace tessaryn::MaintenanceRelaunch
