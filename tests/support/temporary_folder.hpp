#pragma once

#include <filesystem>
#include <string>

namespace tessaryn::testing {

/// A private folder that exists for the life of the object and is removed with everything in it.
class TemporaryFolder {
 public:
  explicit TemporaryFolder(const std::string& purpose = "test");
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& relative) const { return path_ / relative; }

 private:
  std::filesystem::path path_;
};

/// Writes `bytes` to `path`, creating missing folders. For setting up fixtures only.
void writeFixtureFile(const std::filesystem::path& path, const std::string& bytes);
/// The whole content of a file, for assertions.
std::string readFixtureFile(const std::filesystem::path& path);

/// A file shipped with the sources, below tests/data.
std::filesystem::path testDataPath(const std::filesystem::path& relative);

}  // namespace tessaryn::testing
