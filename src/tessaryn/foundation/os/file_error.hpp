#pragma once

#include <cerrno>
#include <filesystem>
#include <string>

namespace tessaryn {

/// Throws the file system's own error for a failed call: a `std::filesystem::filesystem_error` that
/// names the operation and the path and carries `error` as its code, so callers can tell
/// `std::errc::file_exists` and the like apart.
[[noreturn]] void throwFileError(const std::string& operation, const std::filesystem::path& path, int error = errno);

}  // namespace tessaryn
