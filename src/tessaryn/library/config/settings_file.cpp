#include "tessaryn/library/config/settings_file.hpp"

#include <system_error>

#include "tessaryn/foundation/os/atomic_write.hpp"
#include "tessaryn/foundation/os/bounded_read.hpp"
#include "tessaryn/foundation/os/path_components.hpp"

namespace tessaryn::SettingsFile {
namespace {

// A missing file, or a missing folder on its path, means that nothing has been saved yet.
bool isMissing(const std::filesystem::filesystem_error& error) {
  return error.code() == std::errc::no_such_file_or_directory || error.code() == std::errc::not_a_directory;
}

}  // namespace

std::optional<std::string> read(const std::filesystem::path& file, std::size_t maximumBytes) {
  try {
    return readRegularFile(file, maximumBytes);
  } catch (const std::filesystem::filesystem_error& error) {
    if (isMissing(error)) return std::nullopt;
    throw;
  }
}

void write(const std::filesystem::path& file, std::string_view bytes) {
  std::filesystem::create_directories(folderOf(file));
  writeFileAtomically(file, bytes, AtomicWriteOptions{std::nullopt, true});
}

}  // namespace tessaryn::SettingsFile
