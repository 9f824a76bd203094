#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "tessaryn/foundation/core/uuid.hpp"
#include "tessaryn/foundation/os/environment.hpp"

namespace tessaryn {

/// A folder for private scratch files that only this user can write, so that nobody else can
/// plant, replace or read what is put there. The first that qualifies:
///
/// 1. XDG_RUNTIME_DIR, when it is an absolute path to a folder (not a link) owned by this user with
///    no access for group or others;
/// 2. TMPDIR, under the same test;
/// 3. "temporary" in the product support folder, created with mode 0700 when missing and then put
///    to the same test.
///
/// Never the shared /tmp itself. Throws `TessarynError` (configuration) when the last one fails
/// its test, and the file system's error when it cannot be created.
std::filesystem::path privateTemporaryDirectory(const Environment& environment = Environment::ofProcess());

/// "tessaryn-" + purpose + "-" + the identifier's text: "tessaryn-narrative-E621E1F8-C36C-…".
std::string temporaryFolderName(std::string_view purpose, const Uuid& id);

/// A new folder "tessaryn-<purpose>-<UUID>" of mode 0700 in the private temporary folder, removed
/// with everything in it when the object ends.
class PrivateTemporaryFolder {
 public:
  explicit PrivateTemporaryFolder(std::string_view purpose, const Environment& environment = Environment::ofProcess());
  ~PrivateTemporaryFolder();
  PrivateTemporaryFolder(const PrivateTemporaryFolder&) = delete;
  PrivateTemporaryFolder& operator=(const PrivateTemporaryFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& relative) const { return path_ / relative; }

 private:
  std::filesystem::path path_;
};

}  // namespace tessaryn
