#include "tessaryn/library/collection/agent_collection_lease.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <csignal>
#include <filesystem>
#include <string_view>

#include "tessaryn/foundation/core/on_failure.hpp"
#include "tessaryn/foundation/core/uuid.hpp"
#include "tessaryn/foundation/os/exclusive_create.hpp"
#include "tessaryn/foundation/os/file_error.hpp"
#include "tessaryn/foundation/os/left_over_files.hpp"
#include "tessaryn/foundation/text/utf8.hpp"

namespace tessaryn {
namespace {

using Kind = AgentCollectionLockError::Kind;

constexpr std::string_view gateName = ".collection-gate";
constexpr std::string_view markerName = "collect.lock";
constexpr std::string_view temporaryMarkerPrefix = ".collection-owner-";
constexpr std::string_view olderRecordPrefix = "tessaryn-collection-v1 node ";
constexpr std::size_t largestRecord = 64;

void createFolder(const std::filesystem::path& folder) {
  std::filesystem::path built;
  for (const auto& component : folder) {
    built /= component;
    if (::mkdir(built.c_str(), 0700) != 0 && errno != EEXIST) throwFileError("mkdir", built);
  }
}

bool isDirectoryItself(const std::filesystem::path& folder) {
  struct stat status{};
  return ::lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

FileDescriptor openGate(const std::filesystem::path& folder) {
  const std::filesystem::path path = folder / gateName;
  FileDescriptor gate = FileDescriptor::tryOpen(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (!gate) throw AgentCollectionLockError(Kind::unavailable);
  struct stat status{};
  if (::fstat(gate.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_nlink != 1) {
    throw AgentCollectionLockError(Kind::unavailable);
  }
  return gate;
}

void lockGate(const FileDescriptor& gate) {
  int result = 0;
  do {
    result = ::flock(gate.get(), LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result == 0) return;
  throw AgentCollectionLockError(errno == EWOULDBLOCK ? Kind::busy : Kind::unavailable);
}

// The process of an older collector's record, or nothing when the number does not read.
std::optional<pid_t> olderRecordProcess(std::string_view digits) {
  if (digits.starts_with('+')) digits.remove_prefix(1);
  std::int32_t process = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), process);
  if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) return std::nullopt;
  return process;
}

bool processIsGone(pid_t process) { return ::kill(process, 0) != 0 && errno == ESRCH; }

// Removes the record only when it is still the file that was examined.
void removeStaleRecord(const std::filesystem::path& marker, const struct stat& examined) {
  struct stat now{};
  if (::lstat(marker.c_str(), &now) != 0 || now.st_dev != examined.st_dev || now.st_ino != examined.st_ino) {
    throw AgentCollectionLockError(Kind::unavailable);
  }
  if (::unlink(marker.c_str()) != 0) throw AgentCollectionLockError(Kind::unavailable);
}

std::string readRecord(const FileDescriptor& record, const std::filesystem::path& marker) {
  std::string bytes(largestRecord + 1, '\0');
  ssize_t got = 0;
  do {
    got = ::read(record.get(), bytes.data(), bytes.size());
  } while (got < 0 && errno == EINTR);
  if (got < 0) throwFileError("read", marker);
  bytes.resize(static_cast<std::size_t>(got));
  return bytes;
}

// A record may only be left over from a holder that has ended: the gate is held by this taker.
void clearLeftOverRecord(const std::filesystem::path& folder) {
  const std::filesystem::path marker = folder / markerName;
  const FileDescriptor record = FileDescriptor::tryOpen(marker, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
  if (!record) {
    if (errno == ENOENT) return;
    throw AgentCollectionLockError(Kind::unavailable);
  }
  struct stat status{};
  if (::fstat(record.get(), &status) != 0) throw AgentCollectionLockError(Kind::unavailable);
  if (S_ISDIR(status.st_mode)) throw AgentCollectionLockError(Kind::legacy);
  if (!S_ISREG(status.st_mode) || status.st_size < 1 || status.st_size > static_cast<off_t>(largestRecord)) {
    throw AgentCollectionLockError(Kind::unavailable);
  }
  const std::string text = readRecord(record, marker);
  if (!isValidUtf8(text)) throw AgentCollectionLockError(Kind::unavailable);
  if (text == AgentCollectionLease::ownerRecord()) return removeStaleRecord(marker, status);
  if (text.starts_with(olderRecordPrefix) && text.ends_with('\n')) {
    const std::string_view digits =
        std::string_view(text).substr(olderRecordPrefix.size(), text.size() - olderRecordPrefix.size() - 1);
    const std::optional<pid_t> process = olderRecordProcess(digits);
    if (!process || *process <= 0) throw AgentCollectionLockError(Kind::unavailable);
    if (processIsGone(*process)) return removeStaleRecord(marker, status);
    throw AgentCollectionLockError(Kind::busy);
  }
  throw AgentCollectionLockError(Kind::unavailable);
}

bool isTemporaryMarkerName(std::string_view name) {
  if (!name.starts_with(temporaryMarkerPrefix)) return false;
  const std::string_view id = name.substr(temporaryMarkerPrefix.size());
  const auto parsed = Uuid::parse(id);
  return parsed && parsed->text() == id;
}

// With the gate locked no other lease is being taken, so a record under its own name is what a
// taker killed before it linked or removed it left. Removing one only tidies.
void removeLeftOverTemporaryMarkers(const std::filesystem::path& folder) {
  removeLeftOverFiles(folder, isTemporaryMarkerName);
}

// The record is written under a name of its own and linked into place, so that "collect.lock"
// never exists half written and an existing one is never replaced.
std::filesystem::path placeRecord(const std::filesystem::path& folder) {
  const std::filesystem::path temporary = folder / (std::string(temporaryMarkerPrefix) + Uuid::random().text());
  const std::filesystem::path marker = folder / markerName;
  {
    // A whole record whose folder could not be synced stays otherwise; it is no one's.
    const OnFailure removeRecord([&] { ::unlink(temporary.c_str()); });
    writeNewFile(temporary, AgentCollectionLease::ownerRecord());
  }
  const int linked = ::link(temporary.c_str(), marker.c_str());
  const int linkError = errno;
  ::unlink(temporary.c_str());
  if (linked != 0) throw AgentCollectionLockError(linkError == EEXIST ? Kind::busy : Kind::unavailable);
  return marker;
}

}  // namespace

AgentCollectionLockError::AgentCollectionLockError(Kind kind) : kind_(kind) {}

const char* AgentCollectionLockError::what() const noexcept {
  switch (kind_) {
    case Kind::busy:
      return "Collection or library maintenance is already running.";
    case Kind::legacy:
      return "A legacy collection lock is present. Clear it only after verifying that its owner has stopped.";
    case Kind::unavailable:
      break;
  }
  return "The collection lock could not be opened safely.";
}

const std::string& AgentCollectionLease::ownerRecord() {
  static const std::string record = "tessaryn-collection-v1 core\n";
  return record;
}

AgentCollectionLease AgentCollectionLease::acquire(const std::filesystem::path& folder) {
  createFolder(folder);
  if (!isDirectoryItself(folder)) throw AgentCollectionLockError(Kind::unavailable);
  FileDescriptor gate = openGate(folder);
  lockGate(gate);
  removeLeftOverTemporaryMarkers(folder);
  clearLeftOverRecord(folder);
  std::filesystem::path marker = placeRecord(folder);
  return AgentCollectionLease(std::move(gate), std::move(marker));
}

AgentCollectionLease::AgentCollectionLease(FileDescriptor gate, std::filesystem::path marker)
    : gate_(std::move(gate)), marker_(std::move(marker)) {}

AgentCollectionLease::~AgentCollectionLease() {
  if (!gate_) return;  // moved from
  ::unlink(marker_.c_str());
  gate_.reset();
}

}  // namespace tessaryn
