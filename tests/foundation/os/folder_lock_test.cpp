#include "tessaryn/foundation/os/folder_lock.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include "support/temporary_folder.hpp"

namespace tessaryn {
namespace {

using testing::TemporaryFolder;

// Whether a lock of `operation` on the folder could be taken at once through a descriptor of its own.
bool couldLockAtOnce(const std::filesystem::path& folder, int operation) {
  const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0)
    throw std::filesystem::filesystem_error("open", folder, std::error_code(errno, std::generic_category()));
  const bool locked = ::flock(descriptor, operation | LOCK_NB) == 0;
  ::close(descriptor);
  return locked;
}

TEST(FolderLock, LocksTheFolderItselfAndAddsNothingToIt) {
  const TemporaryFolder temporary;
  const auto folder = temporary / "notes";
  std::filesystem::create_directories(folder);
  std::filesystem::create_directory_symlink(folder, temporary / "alias");

  withFolderLock(folder, FolderLock::Mode::exclusive,
                 [&] { EXPECT_FALSE(couldLockAtOnce(temporary / "alias", LOCK_SH)); });
  withFolderLock(temporary / "alias", FolderLock::Mode::shared, [&] {
    EXPECT_TRUE(couldLockAtOnce(folder, LOCK_SH));
    EXPECT_FALSE(couldLockAtOnce(folder, LOCK_EX));
  });
  EXPECT_TRUE(couldLockAtOnce(folder, LOCK_EX));
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST(FolderLock, WaitsForTheHolderAndReleasesOnAThrow) {
  const TemporaryFolder temporary;
  std::atomic<bool> released = false;
  std::atomic<bool> holding = false;
  std::thread holder([&] {
    const FolderLock lock(temporary.path(), FolderLock::Mode::exclusive);
    holding = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    released = true;
  });
  while (!holding) std::this_thread::yield();
  EXPECT_THROW(withFolderLock(temporary.path(), FolderLock::Mode::exclusive,
                              [&] {
                                EXPECT_TRUE(released.load());
                                throw std::logic_error("body");
                              }),
               std::logic_error);
  holder.join();
  EXPECT_TRUE(couldLockAtOnce(temporary.path(), LOCK_EX));
}

TEST(FolderLock, AMissingFolderIsAFileSystemError) {
  const TemporaryFolder temporary;
  EXPECT_THROW(FolderLock(temporary / "missing", FolderLock::Mode::shared), std::filesystem::filesystem_error);
  testing::writeFixtureFile(temporary / "file", "");
  EXPECT_THROW(FolderLock(temporary / "file", FolderLock::Mode::shared), std::filesystem::filesystem_error);
}

}  // namespace
}  // namespace tessaryn
