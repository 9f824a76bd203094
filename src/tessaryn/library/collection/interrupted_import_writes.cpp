#include "tessaryn/library/collection/interrupted_import_writes.hpp"

#include <array>
#include <string_view>

#include "tessaryn/foundation/core/uuid.hpp"
#include "tessaryn/foundation/os/atomic_write.hpp"
#include "tessaryn/foundation/os/left_over_files.hpp"
#include "tessaryn/library/archive/chat_folder_builds.hpp"
#include "tessaryn/library/collection/chat_originals.hpp"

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

}  // namespace

void takeUpInterruptedImportWrites(const fs::path& importsFolder) {
  removeStaleAtomicWriteTemporaries(importsFolder, isImportsFile);
  sweepSubfolders(importsFolder, isChatFolderName, ChatFolderBuilds::leftOverNamed,
                  ChatOriginals::finishCutShortCompressions);
}

}  // namespace tessaryn
