#include "tessaryn/foundation/os/claim_folder.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <system_error>

#include "tessaryn/foundation/core/checked_number.hpp"
#include "tessaryn/foundation/json/coding.hpp"
#include "tessaryn/foundation/os/atomic_write.hpp"
#include "tessaryn/foundation/os/bounded_read.hpp"
#include "tessaryn/foundation/os/file_error.hpp"

namespace tessaryn {
namespace {

constexpr std::size_t maximumRecordBytes = 4096;
// A folder that its owner removes while a taker looks at it is looked at again, a few times.
constexpr int takeAttempts = 3;

enum class Lock : std::uint8_t { taken, busy };

Lock lockWithoutWaiting(const FileDescriptor& folder, const std::filesystem::path& path) {
  while (::flock(folder.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return Lock::busy;
    if (errno != EINTR) throwFileError("flock", path);
  }
  return Lock::taken;
}

// Whether the folder that was opened and locked is still the one at the claim's name: its owner may
// have removed it in between, and another taker made it anew.
bool isStillAtItsName(const FileDescriptor& folder, const std::filesystem::path& path) {
  struct stat opened{};
  struct stat named{};
  if (::fstat(folder.get(), &opened) != 0 || ::lstat(path.c_str(), &named) != 0) return false;
  return S_ISDIR(named.st_mode) && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// The process that a record of an older build names, which held the claim without the lock; nothing
// for a record of this build, whose lock has already answered, or one that cannot be understood.
std::optional<pid_t> ownerWithoutLock(const std::filesystem::path& record) {
  try {
    const json::Value owner = json::parse(readRegularFile(record, maximumRecordBytes, LinkPolicy::refuse));
    const json::Value* held = owner.find("heldByLock");
    if (held && held->isBool() && held->asBool()) return std::nullopt;
    const json::Value* pid = owner.find("pid");
    if (!pid || !pid->isInteger()) return std::nullopt;
    return checkedCast<pid_t>(pid->asInt64());
  } catch (...) {
    return std::nullopt;
  }
}

bool processExists(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

// With the lock in hand, only a live owner that an older build recorded still holds the claim.
bool olderOwnerIsLive(const std::filesystem::path& folder) {
  const auto owner = ownerWithoutLock(folder / ClaimFolder::ownerRecordName);
  return owner && *owner > 0 && *owner != ::getpid() && processExists(*owner);
}

std::string ownerRecord(std::string_view kind) {
  json::Value record = json::Value::Object{};
  record["heldByLock"] = true;
  record["kind"] = std::string(kind);
  record["pid"] = static_cast<std::int64_t>(::getpid());
  return json::encode(record);
}

}  // namespace

std::optional<ClaimFolder> ClaimFolder::tryTake(const std::filesystem::path& path, std::string_view kind) {
  for (int attempt = 0; attempt < takeAttempts; ++attempt) {
    const bool created = ::mkdir(path.c_str(), 0700) == 0;
    // Only a claim already in place means another owner; a full disk or an I/O error is itself.
    if (!created && errno != EEXIST) throwFileError("mkdir", path);
    FileDescriptor folder = FileDescriptor::tryOpen(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NOCTTY);
    if (!folder) {
      if (errno == ENOENT) continue;
      if (errno == ENOTDIR || errno == ELOOP) return std::nullopt;
      throwFileError("open", path);
    }
    if (lockWithoutWaiting(folder, path) == Lock::busy) return std::nullopt;
    if (!isStillAtItsName(folder, path)) continue;
    if (!created && olderOwnerIsLive(path)) return std::nullopt;
    // From here on the claim is this process's, and is given up again if the record fails.
    ClaimFolder claim(path, std::move(folder));
    writeFileAtomically(path / ownerRecordName, ownerRecord(kind));
    return claim;
  }
  return std::nullopt;
}

namespace {

// The owner record, and the temporaries that writes of it killed before their rename left behind.
void removeOwnFiles(const std::filesystem::path& folder) {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
    const std::string name = entry.path().filename().string();
    if (name == ClaimFolder::ownerRecordName || isAtomicWriteTemporaryName(name)) ::unlink(entry.path().c_str());
  }
}

}  // namespace

ClaimFolder::ClaimFolder(std::filesystem::path path, FileDescriptor folder)
    : path_(std::move(path)), folder_(std::move(folder)) {}

ClaimFolder::~ClaimFolder() {
  if (!folder_) return;  // moved from
  // The folder goes while the lock is still held, so no taker can see it half removed as its own.
  // What the work left in it for the next owner keeps it, unlocked, for that owner to take over.
  removeOwnFiles(path_);
  ::rmdir(path_.c_str());
  folder_.reset();
}

}  // namespace tessaryn
