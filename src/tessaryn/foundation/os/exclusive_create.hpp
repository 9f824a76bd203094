#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string_view>

#include "tessaryn/foundation/os/file_descriptor.hpp"

namespace tessaryn {

/// Creates a new file at `path` for writing, with exactly `mode`. Fails with the file system's
/// error (`std::errc::file_exists`) when anything, a symbolic link included, is already there.
FileDescriptor createFileExclusively(const std::filesystem::path& path, mode_t mode = 0600);

struct NewFileOptions {
  mode_t mode = 0600;
  /// Whether the file and its folder are synced before the call returns.
  bool sync = true;
};

/// Writes `bytes` as a new file at `path`; never replaces what is there. When the write fails the
/// new file is removed again, so no partial file stays behind.
void writeNewFile(const std::filesystem::path& path, std::string_view bytes, const NewFileOptions& options = {});

}  // namespace tessaryn
