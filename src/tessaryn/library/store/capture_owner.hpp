#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace tessaryn {

// The capture-owner marker: "capture-owner.json" in a recording's session folder, {"pid":N} naming
// the process that is recording into the folder. Work that must not touch a live recording (canonical
// compression, recovery of interrupted recordings) asks `isCaptureActive` first. A marker whose
// process is gone blocks nothing, and only recovery removes it.

inline constexpr std::string_view captureOwnerFileName = "capture-owner.json";

/// Writes the marker naming this process into `sessionFolder` and returns its path. Fails with the
/// file system's error (`std::errc::file_exists`) when a marker is already there, which stays.
std::filesystem::path writeCaptureOwner(const std::filesystem::path& sessionFolder);

/// Whether the folder's marker may belong to a live process: false only when there is none or its
/// process is known to be gone. A marker that cannot be read or understood counts as live. Never
/// throws.
bool isCaptureActive(const std::filesystem::path& sessionFolder);

/// Removes the marker that `writeCaptureOwner` returned, when it still names this process. Nothing
/// for no marker. Never throws.
void releaseCaptureOwner(const std::optional<std::filesystem::path>& marker);

/// Removes the folder's marker when `isCaptureActive` answers false. Never throws.
void removeStaleCaptureOwner(const std::filesystem::path& sessionFolder);

}  // namespace tessaryn
