#include "tessaryn/activity/store/segment_folder.hpp"

#include "tessaryn/activity/store/activity_store.hpp"
#include "tessaryn/activity/store/store_files.hpp"
#include "tessaryn/foundation/core/checked_number.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"

namespace tessaryn {
namespace {

constexpr std::string_view segmentFileExtension = ".json";

ActivitySegmentFile segmentFileOf(const WalkEntry& entry, const Uuid& id) {
  return {.path = entry.path,
          .name = entry.relativePath.native(),
          .id = id,
          .type = entry.type,
          .size = entry.size,
          .linkCount = entry.linkCount};
}

}  // namespace

std::string segmentFileName(const Uuid& id) { return id.text() + std::string(segmentFileExtension); }

std::optional<Uuid> segmentIDOfFileName(std::string_view name) {
  if (!name.ends_with(segmentFileExtension)) return std::nullopt;
  return Uuid::parse(name.substr(0, name.size() - segmentFileExtension.size()));
}

ActivitySegmentFolder ActivitySegmentFolder::read(const std::filesystem::path& path, EntryLimit limit) {
  ActivitySegmentFolder folder;
  if (!ActivityStoreFiles::hasItemAt(path)) return folder;
  // The walk reports entries in ascending byte order of their names and never follows a link.
  walkFolderTree(path, [&](const WalkEntry& entry) {
    ++folder.entryCount;
    if (limit == EntryLimit::enforced && folder.entryCount > ActivityStore::maximumFolderEntries) {
      throw TessarynError::configuration("Activity record limit reached.");
    }
    if (auto id = segmentIDOfFileName(entry.relativePath.native())) folder.files.push_back(segmentFileOf(entry, *id));
    return WalkAction::skipChildren;
  });
  return folder;
}

const ActivitySegmentFile* ActivitySegmentFolder::fileOf(const Uuid& id) const {
  const std::string canonical = segmentFileName(id);
  const ActivitySegmentFile* found = nullptr;
  for (const auto& file : files) {
    if (file.id != id) continue;
    if (file.name == canonical) return &file;
    if (!found) found = &file;
  }
  return found;
}

std::int64_t ActivitySegmentFolder::totalBytes() const {
  std::int64_t total = 0;
  for (const auto& file : files) {
    // lstat(2) sizes are off_t, so each fits; only the sum could overflow.
    total = saturatingAdd(total, static_cast<std::int64_t>(file.size));
  }
  return total;
}

}  // namespace tessaryn
