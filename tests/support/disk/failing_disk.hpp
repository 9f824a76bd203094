#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

// A disk that fails on purpose, for tests of what a save leaves behind when the file system refuses
// one of its calls.
//
// The program that links tessaryn_test_failing_disk gets its own definitions of the C library's
// calls that change files: write and pwrite; fsync and fdatasync; rename, renameat and renameat2;
// link and linkat; open and openat when they create (O_CREAT or O_TMPFILE); mkdir and mkdirat.
// Each passes straight to the C library's own (found with dlsym(RTLD_NEXT)) unless a `FailingDisk`
// is alive, and even then every call that touches nothing inside its folder passes untouched: a
// descriptor is judged by the file it is open on, a rename or link by either of its names. The
// library is kept apart from tessaryn_test_support so that only the programs that ask for it carry
// these definitions.
//
// Reading an entry's properties is no change, so it is never counted and never walked; a test that
// needs an entry whose properties cannot be read names it with `makeUnreadable`, and stat, lstat
// and fstatat (with their 64-bit names) of exactly that entry fail.
//
// A test counts the calls of each kind that one clean run of an operation makes (`count`), then
// walks the fault over every one of them: `arm` makes the Nth call of a kind fail, once, with a
// chosen errno and without reaching the disk. `walkEveryDiskFault` in disk_fault_walk.hpp does the
// whole walk for an operation described by a `DiskScenario`.
//
// Counting and firing are atomic, so an operation's own threads may write meanwhile; one fault
// fires exactly once whichever thread makes the call. Only one `FailingDisk` may be alive at a time.

namespace tessaryn::testing {

/// The kinds of call that a fault can be put on.
enum class DiskCall : std::uint8_t { write, sync, rename, link, create, makeFolder };

/// Every kind, in the order of their values.
inline constexpr std::array<DiskCall, 6> everyDiskCall{DiskCall::write, DiskCall::sync,   DiskCall::rename,
                                                       DiskCall::link,  DiskCall::create, DiskCall::makeFolder};

/// "write", "fsync", "rename", "link", "create" or "mkdir".
std::string_view nameOf(DiskCall call);

/// How many calls of each kind reached the folder.
struct DiskCallCounts {
  std::array<int, everyDiskCall.size()> calls{};

  int operator[](DiskCall call) const { return calls[static_cast<std::size_t>(call)]; }
  int& operator[](DiskCall call) { return calls[static_cast<std::size_t>(call)]; }
};

/// The `ordinal`th call of kind `call` (counting from 1) fails with `error`.
struct DiskFault {
  DiskCall call = DiskCall::write;
  int ordinal = 1;
  int error = 0;

  /// For test traces: "fsync #2 fails with EIO".
  std::string description() const;
};

class FailingDisk {
 public:
  /// Watches the calls that touch `folder` or anything below it; `folder` must exist.
  explicit FailingDisk(const std::filesystem::path& folder);
  /// Disarms; every call passes straight through again.
  ~FailingDisk();
  FailingDisk(const FailingDisk&) = delete;
  FailingDisk& operator=(const FailingDisk&) = delete;

  /// Runs `operation` with nothing armed and returns the calls of each kind that it made in the
  /// folder. Its exceptions reach the caller.
  DiskCallCounts count(const std::function<void()>& operation);

  /// Starts counting afresh and fails the call that `fault` names when it comes.
  void arm(const DiskFault& fault);
  /// Whether the armed fault has fired.
  bool hasFailed() const;
  /// Lets every call through again, an unreadable entry's too; the counts go on.
  void disarm();

  /// Until `disarm`, every stat(2), lstat(2) and fstatat(2) of `entry`, a path below the folder,
  /// fails with `error` without reaching the disk. The entry's name is not resolved: a link stays
  /// the link, and a stat through it fails as its lstat does.
  void makeUnreadable(const std::filesystem::path& entry, int error);

  /// Until `disarm`, runs `action` just before each call of kind `call` that touches the folder
  /// passes on, as another process acting at exactly that moment would; whatever the action itself
  /// calls passes untouched and uncounted. The action decides for itself when to act.
  void actBeforeEach(DiskCall call, std::function<void()> action);

 private:
  std::function<void()> action_;
};

}  // namespace tessaryn::testing
