#include "tessaryn/library/archive/chat_folder_builds.hpp"

#include <array>

#include "tessaryn/foundation/core/uuid.hpp"
#include "tessaryn/foundation/os/atomic_write.hpp"

namespace tessaryn::ChatFolderBuilds {
namespace {

struct HiddenBuild {
  Build build;
  std::string_view prefix;
  LeftOver leftOver;
};

// Every hidden name a writer in a chat's folder builds under, with the kind of item it builds. No
// prefix is the start of another's followed by a UUID, so a name is of one build at most.
constexpr std::array<HiddenBuild, 4> hiddenBuilds{{
    {Build::compressedArchive, ".raw-compress-", LeftOver::file},
    {Build::frameFolder, ".parts-", LeftOver::folderOfFiles},
    {Build::sharedCopy, ".share-", LeftOver::file},
    {Build::sharingRecovery, ".share-recovery-", LeftOver::file},
}};

const HiddenBuild& entryOf(Build build) {
  for (const HiddenBuild& entry : hiddenBuilds) {
    if (entry.build == build) return entry;
  }
  return hiddenBuilds.front();
}

// The build whose prefix `name` has, followed by a UUID written as the builders write it.
const HiddenBuild* hiddenBuildNamed(std::string_view name) {
  for (const HiddenBuild& entry : hiddenBuilds) {
    if (!name.starts_with(entry.prefix)) continue;
    const std::string_view id = name.substr(entry.prefix.size());
    const auto parsed = Uuid::parse(id);
    if (parsed && parsed->text() == id) return &entry;
  }
  return nullptr;
}

}  // namespace

std::string newName(Build build) { return std::string(entryOf(build).prefix) + Uuid::random().text(); }

std::optional<Build> buildNamed(std::string_view name) {
  const HiddenBuild* entry = hiddenBuildNamed(name);
  if (!entry) return std::nullopt;
  return entry->build;
}

LeftOver leftOverNamed(std::string_view name) {
  if (isAtomicWriteTemporaryName(name)) return LeftOver::file;
  const HiddenBuild* entry = hiddenBuildNamed(name);
  return entry ? entry->leftOver : LeftOver::none;
}

}  // namespace tessaryn::ChatFolderBuilds
