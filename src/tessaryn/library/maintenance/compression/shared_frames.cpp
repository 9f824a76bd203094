#include "tessaryn/library/maintenance/compression/shared_frames.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <vector>

#include "tessaryn/foundation/core/cancelled.hpp"
#include "tessaryn/foundation/core/keyed_hash.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/core/uuid.hpp"
#include "tessaryn/foundation/os/atomic_write.hpp"
#include "tessaryn/foundation/os/bounded_read.hpp"
#include "tessaryn/foundation/os/entry_lookup.hpp"
#include "tessaryn/foundation/os/exclusive_create.hpp"
#include "tessaryn/foundation/os/file_descriptor.hpp"
#include "tessaryn/foundation/os/file_error.hpp"
#include "tessaryn/library/archive/chat_folder_builds.hpp"
#include "tessaryn/library/archive/raw_source_archive.hpp"
#include "tessaryn/library/collection/agent_collection_lease.hpp"

namespace tessaryn {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view markerName = ".shared-frames-v1";
constexpr std::uint64_t verificationReserve = 536'870'912;
constexpr std::int64_t thresholdUnit = 4096;
constexpr std::size_t progressInterval = 50;
constexpr std::size_t maximumFrameBytes =
    RawSourceArchive::frameHeaderLength + RawSourceArchive::maximumCompressedLength;
constexpr std::array<std::string_view, 3> storedSuffixes{".source.tparts", ".source.traw", ".source"};

[[noreturn]] void refuse(std::string_view message) { throw TessarynError::configuration(std::string(message)); }

struct FrameKey {
  std::size_t bytes = 0;
  std::uint64_t hash = 0;
  auto operator<=>(const FrameKey&) const = default;
};

FrameKey keyOf(std::string_view frame) { return {frame.size(), KeyedHash::of(frame, processHashKey())}; }

bool isArchivedRevision(std::string_view name) {
  for (const auto suffix : storedSuffixes) {
    if (name.ends_with(suffix)) return Uuid::parse(name.substr(0, name.size() - suffix.size())).has_value();
  }
  return false;
}

std::string frameFileName(std::uint32_t index) {
  char name[32];
  std::snprintf(name, sizeof name, "%04u.frame", index);
  return name;
}

std::vector<std::string> sortedNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::ranges::sort(names);
  return names;
}

std::string readFrameFile(const fs::path& file) {
  RawSourceArchive::requireUnredirectedItem(file, RawSourceArchive::ItemType::regularFile);
  return readRegularFile(file, maximumFrameBytes, LinkPolicy::refuse);
}

void flush(const fs::path& path) {
  const FileDescriptor item = FileDescriptor::open(path, O_RDONLY | O_NOFOLLOW);
  syncFile(item, path);
}

struct ArchiveStamp {
  std::int64_t bytes = 0;
  std::int64_t modifiedNanoseconds = 0;
  std::uint64_t inode = 0;
  bool operator==(const ArchiveStamp&) const = default;
};

ArchiveStamp stampOf(const fs::path& file) {
  RawSourceArchive::requireUnredirectedItem(file, RawSourceArchive::ItemType::regularFile);
  struct stat status{};
  if (::lstat(file.c_str(), &status) != 0) throwFileError("lstat", file);
  return {static_cast<std::int64_t>(status.st_size),
          static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec,
          static_cast<std::uint64_t>(status.st_ino)};
}

std::string inventoryOf(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& name : names) {
    if (!text.empty()) text.push_back('\n');
    text += name;
  }
  return text;
}

void verifyAgainstArchive(const fs::path& folder, const fs::path& archive, const std::stop_token& stop) {
  const std::uint32_t count = RawSourceArchive::frameCount(folder);
  std::uint32_t walked = 0;
  RawSourceArchive::forEachFrame(
      archive,
      [&](std::uint32_t index, std::string_view frame) {
        if (index >= count || readFrameFile(folder / frameFileName(index)) != frame)
          refuse("Shared archive verification failed. The original was kept.");
        ++walked;
      },
      stop);
  if (walked != count) refuse("Shared archive frame count changed. The original was kept.");
}

// A folder being built beside the archive, removed unless it was moved into place.
class TemporaryFrames {
 public:
  explicit TemporaryFrames(const fs::path& chat)
      : path_(chat / ChatFolderBuilds::newName(ChatFolderBuilds::Build::frameFolder)) {
    if (::mkdir(path_.c_str(), 0700) != 0) throwFileError("mkdir", path_);
  }
  ~TemporaryFrames() {
    std::error_code ignored;
    if (!moved_) fs::remove_all(path_, ignored);
  }
  TemporaryFrames(const TemporaryFrames&) = delete;
  TemporaryFrames& operator=(const TemporaryFrames&) = delete;
  const fs::path& path() const { return path_; }
  void moveTo(const fs::path& target) {
    if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0)
      throwFileError("rename", target);
    moved_ = true;
  }

 private:
  fs::path path_;
  bool moved_ = false;
};

// A frame folder is built only while its conversion holds the collection lease, so one that is
// found under the lease was left by a process that ended during a conversion.
bool isLeftoverFrames(const fs::path& chat, std::string_view name) {
  if (ChatFolderBuilds::buildNamed(name) != ChatFolderBuilds::Build::frameFolder) return false;
  const auto status = lstatIfPresent(chat / name);
  return status && S_ISDIR(status->st_mode);
}

void removeLeftoverFrames(const fs::path& chat) {
  for (const auto& name : sortedNames(chat)) {
    if (isLeftoverFrames(chat, name)) fs::remove_all(chat / name);
  }
}

class ChatSharing {
 public:
  ChatSharing(const fs::path& chat, const CleanupContext& context, const VolumeSpace& space,
              OriginalSourceDeduplicationResult& result)
      : chat_(chat), context_(context), space_(space), result_(result) {}

  void run() {
    RawSourceArchive::requireUnredirectedItem(chat_, RawSourceArchive::ItemType::directory);
    removeLeftoverFrames(chat_);
    std::vector<std::string> archives;
    std::vector<std::string> folders;
    for (const auto& name : sortedNames(chat_)) {
      if (!isArchivedRevision(name)) continue;
      if (name.ends_with(".traw")) archives.push_back(name);
      if (name.ends_with(".tparts")) folders.push_back(name);
    }
    if (archives.empty() || isUnchanged(archives, folders)) return;
    for (const auto& folder : folders) indexFolder(chat_ / folder);
    std::vector<std::vector<FrameKey>> keys;
    std::map<FrameKey, int> occurrences;
    for (const auto& archive : archives) {
      keys.push_back(keysOf(chat_ / archive));
      for (const auto& key : keys.back()) ++occurrences[key];
    }
    for (std::size_t index = 0; index < archives.size(); ++index) {
      throwIfCancelled(context_.stop);
      std::int64_t estimate = 0;
      for (const auto& key : keys[index]) {
        if (occurrences[key] >= 2 || candidates_.contains(key)) estimate += static_cast<std::int64_t>(key.bytes);
      }
      const auto frames = static_cast<std::int64_t>(keys[index].size());
      if (estimate > (frames + 1) * thresholdUnit) convert(chat_ / archives[index]);
    }
    writeMarker();
  }

 private:
  std::string inventory(const std::vector<std::string>& archives, const std::vector<std::string>& folders) const {
    std::vector<std::string> names = archives;
    names.insert(names.end(), folders.begin(), folders.end());
    std::ranges::sort(names);
    return inventoryOf(names);
  }

  bool isUnchanged(const std::vector<std::string>& archives, const std::vector<std::string>& folders) const {
    try {
      RawSourceArchive::requireUnredirectedItem(chat_ / markerName, RawSourceArchive::ItemType::regularFile);
      return readRegularFile(chat_ / markerName, std::size_t{16} << 20, LinkPolicy::refuse) ==
             inventory(archives, folders);
    } catch (const std::exception&) {
      return false;  // a marker that cannot be read only costs the chat another examination
    }
  }

  void indexFolder(const fs::path& folder) {
    const std::uint32_t count = RawSourceArchive::frameCount(folder);
    for (std::uint32_t index = 0; index < count; ++index) {
      throwIfCancelled(context_.stop);
      const fs::path file = folder / frameFileName(index);
      if (!indexedInodes_.insert(stampOf(file).inode).second) continue;
      const std::string frame = readFrameFile(file);
      addCandidate(keyOf(frame), file, frame);
    }
  }

  void addCandidate(const FrameKey& key, const fs::path& file, std::string_view frame) {
    auto& files = candidates_[key];
    for (const auto& known : files) {
      if (readFrameFile(known) == frame) return;
    }
    files.push_back(file);
  }

  std::vector<FrameKey> keysOf(const fs::path& archive) const {
    std::vector<FrameKey> keys;
    RawSourceArchive::forEachFrame(
        archive, [&](std::uint32_t, std::string_view frame) { keys.push_back(keyOf(frame)); }, context_.stop);
    return keys;
  }

  void requireRoom(const fs::path& archive) const {
    std::uint64_t available = 0;
    try {
      available = space_.availableBytes(chat_);
    } catch (const std::exception&) {
      return;
    }
    if (available < static_cast<std::uint64_t>(fs::file_size(archive)) + verificationReserve)
      refuse("More free space is needed to verify a shared archive revision.");
  }

  void convert(const fs::path& archive) {
    const fs::path target = RawSourceArchive::framesLocation(fs::path(archive).replace_extension(""));
    const ArchiveStamp before = stampOf(archive);
    if (entryIsPresent(target)) {
      verifyAgainstArchive(target, archive, context_.stop);
    } else {
      writeFrames(archive, target);
    }
    throwIfCancelled(context_.stop);
    syncFolder(chat_);
    if (stampOf(archive) != before) refuse("An original changed during storage verification.");
    if (::unlink(archive.c_str()) != 0) throwFileError("unlink", archive);
    ++result_.converted;
  }

  void writeFrames(const fs::path& archive, const fs::path& target) {
    requireRoom(archive);
    TemporaryFrames building(chat_);
    std::map<FrameKey, std::vector<std::string>> written;  // frame names in the new folder
    std::int64_t linked = 0;
    std::int64_t linkedBytes = 0;
    std::uint32_t count = 0;
    RawSourceArchive::forEachFrame(
        archive,
        [&](std::uint32_t index, std::string_view frame) {
          const FrameKey key = keyOf(frame);
          const fs::path destination = building.path() / frameFileName(index);
          if (const auto match = identicalFrame(key, frame, building.path(), written)) {
            if (::link(match->c_str(), destination.c_str()) != 0) throwFileError("link", destination);
            ++linked;
            linkedBytes += static_cast<std::int64_t>(frame.size());
          } else {
            writeNewFile(destination, frame, {.mode = 0400, .sync = true});
            written[key].push_back(frameFileName(index));
          }
          count = index + 1;
        },
        context_.stop);
    RawSourceArchive::writeFrameCount(count, building.path());
    flush(building.path() / "frame-count");
    verifyAgainstArchive(building.path(), archive, context_.stop);
    flush(building.path());
    building.moveTo(target);
    for (const auto& [key, names] : written) {
      for (const auto& name : names) candidates_[key].push_back(target / name);
    }
    result_.sharedFrames += linked;
    result_.matchingBytes += linkedBytes;
  }

  std::optional<fs::path> identicalFrame(const FrameKey& key, std::string_view frame, const fs::path& building,
                                         const std::map<FrameKey, std::vector<std::string>>& written) const {
    if (const auto known = candidates_.find(key); known != candidates_.end()) {
      for (const auto& file : known->second) {
        if (readFrameFile(file) == frame) return file;
      }
    }
    if (const auto own = written.find(key); own != written.end()) {
      for (const auto& name : own->second) {
        if (readFrameFile(building / name) == frame) return building / name;
      }
    }
    return std::nullopt;
  }

  void writeMarker() const {
    std::vector<std::string> archives;
    std::vector<std::string> folders;
    for (const auto& name : sortedNames(chat_)) {
      if (name.ends_with(".traw")) archives.push_back(name);
      if (name.ends_with(".tparts")) folders.push_back(name);
    }
    if (!archives.empty()) writeFileAtomically(chat_ / markerName, inventory(archives, folders));
  }

  const fs::path& chat_;
  const CleanupContext& context_;
  const VolumeSpace& space_;
  OriginalSourceDeduplicationResult& result_;
  std::map<FrameKey, std::vector<fs::path>> candidates_;
  std::set<std::uint64_t> indexedInodes_;
};

bool isWorthExamining(const fs::path& chat) {
  RawSourceArchive::requireUnredirectedItem(chat, RawSourceArchive::ItemType::directory);
  const auto names = sortedNames(chat);
  if (std::ranges::none_of(names, [](const std::string& name) { return name.ends_with(".source.traw"); })) return false;
  return std::ranges::count_if(names, [](const std::string& name) { return isArchivedRevision(name); }) >= 2;
}

}  // namespace

OriginalSourceDeduplicationResult shareOriginalFrames(const fs::path& store, const CleanupContext& context,
                                                      const VolumeSpace& space) {
  OriginalSourceDeduplicationResult result;
  const fs::path imports = fs::weakly_canonical(fs::absolute(store)) / "agent-imports";
  if (!entryIsPresent(imports)) return result;
  RawSourceArchive::requireUnredirectedItem(imports, RawSourceArchive::ItemType::directory);
  std::vector<std::string> chats = sortedNames(imports);
  std::erase_if(chats, [](const std::string& name) { return !Uuid::parse(name); });

  for (std::size_t index = 0; index < chats.size(); ++index) {
    throwIfCancelled(context.stop);
    if (index % progressInterval == 0 && context.progress)
      context.progress("Checking chat archive " + std::to_string(index + 1) + " of " + std::to_string(chats.size()) +
                       "\u2026");
    const fs::path chat = imports / chats[index];
    try {
      if (!isWorthExamining(chat)) continue;
      const auto lease = AgentCollectionLease::acquire(imports);
      ChatSharing(chat, context, space, result).run();
    } catch (const Cancelled&) {
      throw;
    } catch (const AgentCollectionLockError&) {
      throw;
    } catch (const std::exception& error) {
      ++result.skippedChats;
      if (!result.firstError) result.firstError = error.what();
    }
  }
  return result;
}

}  // namespace tessaryn
