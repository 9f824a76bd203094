#include "tessaryn/foundation/os/file_lock.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "support/error_message.hpp"
#include "support/interrupting_signal.hpp"
#include "support/temporary_folder.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"

extern char** environ;

namespace tessaryn {
namespace {

using testing::TemporaryFolder;

constexpr const char* lockName = "canonical-write.lock";
constexpr const char* unavailable = "Canonical write lock is unavailable.";
constexpr const char* unsafe = "Unsafe canonical write lock.";
constexpr const char* busy = "A canonical transcript writer is active. Retry when idle.";

// The sentence of the TessarynError that `attempt` throws, or a note that it threw none.
template <typename Attempt>
std::string lockErrorOf(Attempt attempt) {
  return testing::errorMessageOf([&] { attempt(); }, "(no error)");
}

// Another process that holds the lock until it is ended by its pid.
class LockHolder {
 public:
  LockHolder(const std::filesystem::path& folder, const std::string& name) {
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ == 0) holdForever(folder, name, ready[1]);
    ::close(ready[1]);
    char byte = 0;
    const bool locked = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    if (!locked) throw std::runtime_error("the child could not take the lock");
  }
  ~LockHolder() { end(); }

  void end() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  [[noreturn]] static void holdForever(const std::filesystem::path& folder, const std::string& name, int ready) {
    // The holder must not outlive a test program that dies early.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    try {
      const FileLock lock(folder, name, true);
      const char byte = 1;
      if (::write(ready, &byte, 1) != 1) ::_exit(1);
      for (;;) ::pause();
    } catch (...) {
      ::_exit(1);
    }
  }

  pid_t pid_ = -1;
};

TEST(FileLock, RunsTheBodyAndKeepsTheEmptyLockFile) {
  const TemporaryFolder temporary;
  const auto folder = temporary / "store/root";
  const auto owned = withFileLock(folder, lockName, true, [] { return std::make_unique<int>(42); });
  EXPECT_EQ(*owned, 42);
  withFileLock(folder, lockName, false, [] {});

  struct stat status{};
  ASSERT_EQ(::lstat((folder / lockName).c_str(), &status), 0);
  EXPECT_TRUE(S_ISREG(status.st_mode));
  EXPECT_EQ(status.st_size, 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);
}

TEST(FileLock, CreatesMissingFoldersPrivate) {
  // The support folder and the store are often first created by taking their lock.
  const TemporaryFolder temporary;
  const mode_t previous = ::umask(022);
  withFileLock(temporary / "share/Tessaryn", "config-write.lock", true, [] {});
  ::umask(previous);
  for (const auto& folder : {temporary / "share", temporary / "share/Tessaryn"}) {
    struct stat status{};
    ASSERT_EQ(::lstat(folder.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0700u) << folder;
  }
}

TEST(FileLock, ReleasesWhenTheBodyThrowsAndPassesItsErrorOn) {
  const TemporaryFolder temporary;
  EXPECT_THROW(withFileLock(temporary.path(), lockName, true, []() -> int { throw std::logic_error("body"); }),
               std::logic_error);
  EXPECT_EQ(withFileLock(temporary.path(), lockName, false, [] { return 1; }), 1);
}

TEST(FileLock, RefusesWhatIsNotOneRegularFile) {
  const TemporaryFolder temporary;
  testing::writeFixtureFile(temporary / "target", "");

  const auto linked = temporary / "linked";
  std::filesystem::create_directories(linked);
  std::filesystem::create_symlink(temporary / "target", linked / lockName);

  const auto hardLinked = temporary / "hard";
  std::filesystem::create_directories(hardLinked);
  testing::writeFixtureFile(hardLinked / lockName, "");
  std::filesystem::create_hard_link(hardLinked / lockName, hardLinked / "second-name");

  const auto folderNamed = temporary / "folder";
  std::filesystem::create_directories(folderNamed / lockName);

  const auto fifo = temporary / "fifo";
  std::filesystem::create_directories(fifo);
  ASSERT_EQ(::mkfifo((fifo / lockName).c_str(), 0600), 0);

  const struct {
    std::filesystem::path folder;
    const char* message;
  } cases[] = {{linked, unavailable}, {hardLinked, unsafe}, {folderNamed, unsafe}, {fifo, unsafe}};
  for (const auto& test : cases) {
    bool ran = false;
    EXPECT_EQ(lockErrorOf([&] { withFileLock(test.folder, lockName, true, [&] { ran = true; }); }), test.message)
        << test.folder;
    EXPECT_FALSE(ran);
  }
  EXPECT_TRUE(std::filesystem::is_symlink(linked / lockName));
  EXPECT_EQ(testing::readFixtureFile(temporary / "target"), "");
}

TEST(FileLock, ExcludesAnotherHoldingInTheSameProcess) {
  const TemporaryFolder temporary;
  withFileLock(temporary.path(), lockName, true,
               [&] { EXPECT_EQ(lockErrorOf([&] { withFileLock(temporary.path(), lockName, false, [] {}); }), busy); });
}

TEST(FileLock, FolderNamesThroughALinkShareOneLock) {
  const TemporaryFolder temporary;
  const auto real = temporary / "real";
  std::filesystem::create_directories(real);
  std::filesystem::create_directory_symlink(real, temporary / "alias");

  const LockHolder holder(real, lockName);
  EXPECT_EQ(lockErrorOf([&] { withFileLock(temporary / "alias", lockName, false, [] {}); }), busy);
  EXPECT_FALSE(std::filesystem::is_symlink(real / lockName));
}

TEST(FileLock, NonWaitingFailsAtOnceWhileAnotherProcessHoldsIt) {
  const TemporaryFolder temporary;
  const LockHolder holder(temporary.path(), lockName);
  bool ran = false;
  EXPECT_EQ(lockErrorOf([&] { withFileLock(temporary.path(), lockName, false, [&] { ran = true; }); }), busy);
  EXPECT_FALSE(ran);
}

TEST(FileLock, WaitingOutlastsSignalsAndRunsOnceTheHolderEnds) {
  const TemporaryFolder temporary;
  LockHolder holder(temporary.path(), lockName);
  const testing::InterruptingSignal interruption;
  const pthread_t waiter = ::pthread_self();
  std::atomic<bool> released = false;
  std::thread releaser([&] {
    for (int count = 0; count < 3; ++count) {
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
      interruption.sendTo(waiter);
    }
    released = true;
    holder.end();
  });

  bool ranAfterRelease = false;
  const std::string error = lockErrorOf(
      [&] { ranAfterRelease = withFileLock(temporary.path(), lockName, true, [&] { return released.load(); }); });
  releaser.join();
  EXPECT_EQ(error, "(no error)");
  EXPECT_TRUE(ranAfterRelease);
  EXPECT_EQ(interruption.deliveries(), 3);
}

// True when one of the descriptors of process `pid` is open on `file`.
bool hasOpen(pid_t pid, const std::filesystem::path& file) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
    std::error_code unreadable;
    if (std::filesystem::read_symlink(entry.path(), unreadable) == file) return true;
  }
  return false;
}

TEST(FileLock, IsNotInheritedByAChildProcess) {
  const TemporaryFolder temporary;
  const auto lockFile = std::filesystem::canonical(temporary.path()) / lockName;
  withFileLock(temporary.path(), lockName, true, [&] {
    ASSERT_TRUE(hasOpen(::getpid(), lockFile));
    char program[] = "sleep";
    char seconds[] = "30";
    char* arguments[] = {program, seconds, nullptr};
    pid_t child = -1;
    // posix_spawn returns once the child has run exec, when close-on-exec descriptors are gone.
    ASSERT_EQ(::posix_spawnp(&child, "sleep", nullptr, nullptr, arguments, environ), 0);
    EXPECT_FALSE(hasOpen(child, lockFile));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
  });
}

}  // namespace
}  // namespace tessaryn
