#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Reading and writing of the settings documents ("config.json", "detection.json"). Both are read
// whole and bounded, and written whole with an atomic replace.
namespace tessaryn::SettingsFile {

/// The bytes of `file`, or nothing when there is no file there (nor a folder to hold one). Throws
/// the file system's error for any other failure, and `FileReadRefused` for a file over `maximumBytes`
/// or one that is not a regular file.
std::optional<std::string> read(const std::filesystem::path& file, std::size_t maximumBytes);

/// Creates the folder of `file` with its parents, then replaces `file` with `bytes` atomically, with
/// the system's default permissions.
void write(const std::filesystem::path& file, std::string_view bytes);

}  // namespace tessaryn::SettingsFile
