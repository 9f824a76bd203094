// The C library's definitions are replaced here, so no fortified inline wrapper may stand in for them.
#undef _FORTIFY_SOURCE

#include "support/disk/failing_disk.hpp"

#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace tessaryn::testing {
namespace {

// Everything the replaced calls read is here, atomic and constant-initialised: the calls may come
// from any thread, and before main.
struct DiskWatch {
  std::atomic<bool> active{false};
  // The watched folder as given and as resolved; a descriptor's file is always named resolved.
  char givenFolder[PATH_MAX]{};
  char resolvedFolder[PATH_MAX]{};
  std::array<std::atomic<int>, everyDiskCall.size()> counts{};

  std::atomic<bool> armed{false};
  std::atomic<DiskCall> armedCall{DiskCall::write};
  std::atomic<int> armedOrdinal{0};
  std::atomic<int> armedError{0};
  std::atomic<bool> fired{false};

  // What runs just before each call of one kind, as another process acting at that moment would.
  std::atomic<const std::function<void()>*> action{nullptr};
  std::atomic<DiskCall> actionCall{DiskCall::write};

  // The one entry whose properties cannot be read, by its parent's resolved path and its name.
  std::atomic<bool> hasUnreadable{false};
  char unreadableEntry[PATH_MAX]{};
  std::atomic<int> unreadableError{0};
};

constinit DiskWatch watch;

// Set while an action runs on this thread: its own calls pass untouched and uncounted.
thread_local bool acting = false;

void actBefore(DiskCall call) {
  const std::function<void()>* action = watch.action.load(std::memory_order_acquire);
  if (action == nullptr || watch.actionCall.load() != call) return;
  const int savedError = errno;
  acting = true;
  (*action)();
  acting = false;
  errno = savedError;
}

// Whether `path` is `folder` or below it.
bool isWithin(const char* path, const char* folder) {
  const std::size_t length = std::strlen(folder);
  if (length == 0 || std::strncmp(path, folder, length) != 0) return false;
  return path[length] == '\0' || path[length] == '/';
}

bool isWatchedPath(const char* path) {
  return isWithin(path, watch.givenFolder) || isWithin(path, watch.resolvedFolder);
}

// The path a descriptor is open on, read into `buffer`; false when it cannot be told.
bool pathOfDescriptor(int descriptor, char (&buffer)[PATH_MAX]) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
  const ssize_t length = ::readlink(link, buffer, sizeof buffer - 1);
  if (length < 0) return false;
  buffer[length] = '\0';
  return true;
}

bool touchesDescriptor(int descriptor) {
  char path[PATH_MAX];
  return pathOfDescriptor(descriptor, path) && isWatchedPath(path);
}

// A name as an *at() call resolves it: against the folder open at `folder`, or the working folder.
bool touchesName(int folder, const char* name) {
  if (name == nullptr) return false;
  if (name[0] == '/') return isWatchedPath(name);
  char base[PATH_MAX];
  if (folder == AT_FDCWD) {
    if (::getcwd(base, sizeof base) == nullptr) return false;
  } else if (!pathOfDescriptor(folder, base)) {
    return false;
  }
  char full[PATH_MAX];
  const int length = std::snprintf(full, sizeof full, "%s/%s", base, name);
  return length > 0 && static_cast<std::size_t>(length) < sizeof full && isWatchedPath(full);
}

// Counts the call when it touches the watched folder and says whether it is the one to fail; when
// it is, errno holds the fault's error. Any other errno is left as the caller had it.
template <class Touches>
bool failsNow(DiskCall call, Touches touches) {
  if (!watch.active.load(std::memory_order_acquire) || acting) return false;
  const int savedError = errno;
  const bool touched = touches();
  errno = savedError;
  if (!touched) return false;
  const int ordinal = watch.counts[static_cast<std::size_t>(call)].fetch_add(1) + 1;
  actBefore(call);
  if (!watch.armed.load(std::memory_order_acquire)) return false;
  if (watch.armedCall.load() != call || watch.armedOrdinal.load() != ordinal) return false;
  if (watch.fired.exchange(true)) return false;
  errno = watch.armedError.load();
  return true;
}

// Whether a status read of `name` as an *at() call resolves it is the unreadable entry; when it is,
// errno holds its error.
bool isUnreadable(int folder, const char* name) {
  if (!watch.active.load(std::memory_order_acquire) || !watch.hasUnreadable.load(std::memory_order_acquire))
    return false;
  if (name == nullptr) return false;
  const int savedError = errno;
  char full[PATH_MAX];
  bool named = false;
  if (name[0] == '/') {
    named = std::strcmp(name, watch.unreadableEntry) == 0;
  } else {
    char base[PATH_MAX];
    const bool known = folder == AT_FDCWD ? ::getcwd(base, sizeof base) != nullptr : pathOfDescriptor(folder, base);
    const int length = known ? std::snprintf(full, sizeof full, "%s/%s", base, name) : -1;
    named =
        length > 0 && static_cast<std::size_t>(length) < sizeof full && std::strcmp(full, watch.unreadableEntry) == 0;
  }
  errno = named ? watch.unreadableError.load() : savedError;
  return named;
}

bool createsFile(int flags) { return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE; }

mode_t modeArgument(int flags, std::va_list arguments) {
  return createsFile(flags) ? static_cast<mode_t>(va_arg(arguments, unsigned int)) : 0;
}

void copyFolderName(char (&into)[PATH_MAX], const std::string& name) {
  if (name.size() >= sizeof into) throw std::invalid_argument("The watched folder's path is too long.");
  std::memcpy(into, name.c_str(), name.size() + 1);
}

void resetCounts() {
  for (auto& count : watch.counts) count.store(0);
}

// The C library's own definition of a call, found once.
template <class Function>
Function nextDefinition(const char* name) {
  void* found = ::dlsym(RTLD_NEXT, name);
  if (found == nullptr) std::abort();
  return reinterpret_cast<Function>(found);
}

}  // namespace

std::string_view nameOf(DiskCall call) {
  switch (call) {
    case DiskCall::write:
      return "write";
    case DiskCall::sync:
      return "fsync";
    case DiskCall::rename:
      return "rename";
    case DiskCall::link:
      return "link";
    case DiskCall::create:
      return "create";
    case DiskCall::makeFolder:
      return "mkdir";
  }
  return "call";
}

std::string DiskFault::description() const {
  const char* errorName = error == ENOSPC ? "ENOSPC" : error == EIO ? "EIO" : std::strerror(error);
  return std::string(nameOf(call)) + " #" + std::to_string(ordinal) + " fails with " + errorName;
}

FailingDisk::FailingDisk(const std::filesystem::path& folder) {
  if (watch.active.load()) throw std::logic_error("Only one FailingDisk may be alive at a time.");
  copyFolderName(watch.givenFolder, std::filesystem::absolute(folder).lexically_normal().string());
  copyFolderName(watch.resolvedFolder, std::filesystem::canonical(folder).string());
  resetCounts();
  watch.armed.store(false);
  watch.active.store(true, std::memory_order_release);
}

FailingDisk::~FailingDisk() {
  watch.armed.store(false);
  watch.action.store(nullptr);
  watch.hasUnreadable.store(false);
  watch.active.store(false, std::memory_order_release);
}

DiskCallCounts FailingDisk::count(const std::function<void()>& operation) {
  disarm();
  resetCounts();
  operation();
  DiskCallCounts counts;
  for (const DiskCall call : everyDiskCall) counts[call] = watch.counts[static_cast<std::size_t>(call)].load();
  return counts;
}

void FailingDisk::arm(const DiskFault& fault) {
  disarm();
  resetCounts();
  watch.armedCall.store(fault.call);
  watch.armedOrdinal.store(fault.ordinal);
  watch.armedError.store(fault.error);
  watch.fired.store(false);
  watch.armed.store(true, std::memory_order_release);
}

bool FailingDisk::hasFailed() const { return watch.fired.load(); }

void FailingDisk::actBeforeEach(DiskCall call, std::function<void()> action) {
  watch.action.store(nullptr, std::memory_order_release);
  action_ = std::move(action);
  watch.actionCall.store(call);
  watch.action.store(&action_, std::memory_order_release);
}

void FailingDisk::disarm() {
  watch.armed.store(false, std::memory_order_release);
  watch.action.store(nullptr, std::memory_order_release);
  watch.hasUnreadable.store(false, std::memory_order_release);
}

void FailingDisk::makeUnreadable(const std::filesystem::path& entry, int error) {
  watch.hasUnreadable.store(false, std::memory_order_release);
  const std::filesystem::path absolute = std::filesystem::absolute(entry).lexically_normal();
  copyFolderName(watch.unreadableEntry,
                 (std::filesystem::canonical(absolute.parent_path()) / absolute.filename()).string());
  watch.unreadableError.store(error);
  watch.hasUnreadable.store(true, std::memory_order_release);
}

}  // namespace tessaryn::testing

using tessaryn::testing::DiskCall;
using tessaryn::testing::failsNow;
using tessaryn::testing::isUnreadable;
using tessaryn::testing::nextDefinition;
using tessaryn::testing::touchesDescriptor;
using tessaryn::testing::touchesName;

// The replaced calls. Each fails before reaching the disk when it is the armed one, and otherwise
// is the C library's own.

extern "C" ssize_t write(int descriptor, const void* bytes, size_t size) {
  static const auto real = nextDefinition<ssize_t (*)(int, const void*, size_t)>("write");
  if (failsNow(DiskCall::write, [&] { return touchesDescriptor(descriptor); })) return -1;
  return real(descriptor, bytes, size);
}

extern "C" ssize_t pwrite(int descriptor, const void* bytes, size_t size, off_t offset) {
  static const auto real = nextDefinition<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  if (failsNow(DiskCall::write, [&] { return touchesDescriptor(descriptor); })) return -1;
  return real(descriptor, bytes, size, offset);
}

extern "C" int fsync(int descriptor) {
  static const auto real = nextDefinition<int (*)(int)>("fsync");
  if (failsNow(DiskCall::sync, [&] { return touchesDescriptor(descriptor); })) return -1;
  return real(descriptor);
}

extern "C" int fdatasync(int descriptor) {
  static const auto real = nextDefinition<int (*)(int)>("fdatasync");
  if (failsNow(DiskCall::sync, [&] { return touchesDescriptor(descriptor); })) return -1;
  return real(descriptor);
}

extern "C" int rename(const char* from, const char* to) noexcept {
  static const auto real = nextDefinition<int (*)(const char*, const char*)>("rename");
  if (failsNow(DiskCall::rename, [&] { return touchesName(AT_FDCWD, from) || touchesName(AT_FDCWD, to); })) {
    return -1;
  }
  return real(from, to);
}

extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to) noexcept {
  static const auto real = nextDefinition<int (*)(int, const char*, int, const char*)>("renameat");
  if (failsNow(DiskCall::rename, [&] { return touchesName(fromFolder, from) || touchesName(toFolder, to); })) {
    return -1;
  }
  return real(fromFolder, from, toFolder, to);
}

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags) noexcept {
  static const auto real = nextDefinition<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
  if (failsNow(DiskCall::rename, [&] { return touchesName(fromFolder, from) || touchesName(toFolder, to); })) {
    return -1;
  }
  return real(fromFolder, from, toFolder, to, flags);
}

extern "C" int link(const char* from, const char* to) noexcept {
  static const auto real = nextDefinition<int (*)(const char*, const char*)>("link");
  if (failsNow(DiskCall::link, [&] { return touchesName(AT_FDCWD, from) || touchesName(AT_FDCWD, to); })) return -1;
  return real(from, to);
}

extern "C" int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) noexcept {
  static const auto real = nextDefinition<int (*)(int, const char*, int, const char*, int)>("linkat");
  if (failsNow(DiskCall::link, [&] { return touchesName(fromFolder, from) || touchesName(toFolder, to); })) {
    return -1;
  }
  return real(fromFolder, from, toFolder, to, flags);
}

extern "C" int open(const char* path, int flags, ...) {
  static const auto real = nextDefinition<int (*)(const char*, int, ...)>("open");
  std::va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = tessaryn::testing::modeArgument(flags, arguments);
  va_end(arguments);
  if (tessaryn::testing::createsFile(flags) &&
      failsNow(DiskCall::create, [&] { return touchesName(AT_FDCWD, path); })) {
    return -1;
  }
  return real(path, flags, mode);
}

extern "C" int openat(int folder, const char* path, int flags, ...) {
  static const auto real = nextDefinition<int (*)(int, const char*, int, ...)>("openat");
  std::va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = tessaryn::testing::modeArgument(flags, arguments);
  va_end(arguments);
  if (tessaryn::testing::createsFile(flags) && failsNow(DiskCall::create, [&] { return touchesName(folder, path); })) {
    return -1;
  }
  return real(folder, path, flags, mode);
}

extern "C" int mkdir(const char* path, mode_t mode) noexcept {
  static const auto real = nextDefinition<int (*)(const char*, mode_t)>("mkdir");
  if (failsNow(DiskCall::makeFolder, [&] { return touchesName(AT_FDCWD, path); })) return -1;
  return real(path, mode);
}

extern "C" int mkdirat(int folder, const char* path, mode_t mode) noexcept {
  static const auto real = nextDefinition<int (*)(int, const char*, mode_t)>("mkdirat");
  if (failsNow(DiskCall::makeFolder, [&] { return touchesName(folder, path); })) return -1;
  return real(folder, path, mode);
}

// The status reads, which fail only for the unreadable entry.

extern "C" int fstatat(int folder, const char* path, struct stat* status, int flags) noexcept {
  static const auto real = nextDefinition<int (*)(int, const char*, struct stat*, int)>("fstatat");
  if (isUnreadable(folder, path)) return -1;
  return real(folder, path, status, flags);
}

extern "C" int fstatat64(int folder, const char* path, struct stat64* status, int flags) noexcept {
  static const auto real = nextDefinition<int (*)(int, const char*, struct stat64*, int)>("fstatat64");
  if (isUnreadable(folder, path)) return -1;
  return real(folder, path, status, flags);
}

extern "C" int stat(const char* path, struct stat* status) noexcept {
  static const auto real = nextDefinition<int (*)(const char*, struct stat*)>("stat");
  if (isUnreadable(AT_FDCWD, path)) return -1;
  return real(path, status);
}

extern "C" int stat64(const char* path, struct stat64* status) noexcept {
  static const auto real = nextDefinition<int (*)(const char*, struct stat64*)>("stat64");
  if (isUnreadable(AT_FDCWD, path)) return -1;
  return real(path, status);
}

extern "C" int lstat(const char* path, struct stat* status) noexcept {
  static const auto real = nextDefinition<int (*)(const char*, struct stat*)>("lstat");
  if (isUnreadable(AT_FDCWD, path)) return -1;
  return real(path, status);
}

extern "C" int lstat64(const char* path, struct stat64* status) noexcept {
  static const auto real = nextDefinition<int (*)(const char*, struct stat64*)>("lstat64");
  if (isUnreadable(AT_FDCWD, path)) return -1;
  return real(path, status);
}
