#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

#include "tessaryn/foundation/core/date.hpp"

/// The marker that tells a new instance of the desktop application that it was started again after
/// a local maintenance install. The application writes "maintenance-relaunch.json" into the product
/// support folder before it relaunches: {"reason": "local-maintenance-install", "createdAt": <seconds
/// since 1970>}. This library only reads and removes it.
namespace tessaryn::MaintenanceRelaunch {

inline constexpr std::string_view markerFileName = "maintenance-relaunch.json";
inline constexpr std::string_view markerReason = "local-maintenance-install";
/// The largest marker that is read.
inline constexpr std::size_t maximumMarkerBytes = 4096;
/// How old a marker may be, in seconds, and still count.
inline constexpr double maximumMarkerAgeSeconds = 900;

/// Whether this start is the relaunch: true when the marker in `folder` is a regular file (not a
/// link) of this user, at most 4096 bytes, a JSON object with the expected `reason` and a numeric
/// `createdAt` from 0 to 900 seconds before `now`. A marker that passes every test but its age is
/// removed, so it answers once; any other marker is left where it is. Never throws: every failure
/// is a false answer.
bool consumeMarker(const std::filesystem::path& folder, Date now);

}  // namespace tessaryn::MaintenanceRelaunch
