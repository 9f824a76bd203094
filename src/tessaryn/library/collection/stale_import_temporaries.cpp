#include "tessaryn/library/collection/stale_import_temporaries.hpp"

#include <array>
#include <string_view>
#include <system_error>

#include "tessaryn/foundation/core/uuid.hpp"
#include "tessaryn/foundation/os/atomic_write.hpp"

namespace tessaryn {
namespace {

namespace fs = std::filesystem;

// The files of the imports folder itself that are written atomically.
constexpr std::array<std::string_view, 2> importsFiles{"manifest.json", "collection-status.json"};

bool isImportsFile(std::string_view name) {
  for (const std::string_view file : importsFiles) {
    if (name == file) return true;
  }
  return false;
}

bool isChatFolder(const fs::directory_entry& entry) {
  std::error_code error;
  return entry.is_directory(error) && !entry.is_symlink(error) &&
         Uuid::parse(entry.path().filename().string()).has_value();
}

}  // namespace

void removeStaleImportTemporaries(const fs::path& importsFolder) {
  removeStaleAtomicWriteTemporaries(importsFolder, isImportsFile);
  std::error_code error;
  for (fs::directory_iterator entries(importsFolder, error), end; !error && entries != end; entries.increment(error)) {
    if (isChatFolder(*entries))
      removeStaleAtomicWriteTemporaries(entries->path(), [](std::string_view) { return true; });
  }
}

}  // namespace tessaryn
