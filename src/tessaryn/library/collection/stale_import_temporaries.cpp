#include "tessaryn/library/collection/stale_import_temporaries.hpp"

#include <array>
#include <string_view>

#include "tessaryn/foundation/core/uuid.hpp"
#include "tessaryn/foundation/os/atomic_write.hpp"
#include "tessaryn/foundation/os/left_over_files.hpp"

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

bool isChatFolderName(std::string_view name) { return Uuid::parse(name).has_value(); }

// Every file of a chat's folder is written atomically, whatever its name.
LeftOver chatFileTemporary(std::string_view name) {
  return atomicWriteTargetName(name) ? LeftOver::file : LeftOver::none;
}

}  // namespace

void removeStaleImportTemporaries(const fs::path& importsFolder) {
  removeStaleAtomicWriteTemporaries(importsFolder, isImportsFile);
  sweepSubfolders(importsFolder, isChatFolderName, chatFileTemporary);
}

}  // namespace tessaryn
