#include "tessaryn/library/maintenance/report/storage_file.hpp"

#include <sys/stat.h>

#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/os/file_error.hpp"

namespace tessaryn {

namespace {

constexpr std::int64_t allocationUnit = 512;

}  // namespace

StorageFile measureStorageFile(const std::filesystem::path& path, std::string relative,
                               TranscriptStorageCategory category) {
  struct stat status{};
  if (::lstat(path.c_str(), &status) != 0) throwFileError("lstat", path);
  if (!S_ISREG(status.st_mode)) throw TessarynError::configuration("File changed during storage scan.");
  StorageFile file;
  file.path = path;
  file.relative = std::move(relative);
  file.category = category;
  file.identity = {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
  file.bytes = static_cast<std::int64_t>(status.st_size);
  file.allocated = static_cast<std::int64_t>(status.st_blocks) * allocationUnit;
  file.modified = Date::fromSecondsSince1970(static_cast<double>(status.st_mtim.tv_sec) +
                                             static_cast<double>(status.st_mtim.tv_nsec) / 1e9);
  file.links = static_cast<std::int64_t>(status.st_nlink);
  return file;
}

void StorageWarnings::addCapped(std::string_view warning) {
  if (warnings_.size() < maximumCapped) warnings_.emplace_back(warning);
}

void StorageWarnings::addAlways(std::string_view warning) { warnings_.emplace_back(warning); }

}  // namespace tessaryn
