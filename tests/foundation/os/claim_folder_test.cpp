#include "tessaryn/foundation/os/claim_folder.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temporary_folder.hpp"

namespace tessaryn {
namespace {

namespace fs = std::filesystem;

// A process id that certainly names no process: a child that has been reaped.
pid_t reapedChild() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

// A child that lives until it is killed; it does nothing else.
class IdleChild {
 public:
  IdleChild() : pid_(::fork()) {
    if (pid_ == 0) {
      ::pause();
      ::_exit(0);
    }
  }
  ~IdleChild() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  IdleChild(const IdleChild&) = delete;
  IdleChild& operator=(const IdleChild&) = delete;
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_;
};

std::string recordOf(pid_t pid) {
  return "{\"heldByLock\":true,\"kind\":\"test\",\"pid\":" + std::to_string(pid) + "}";
}

class ClaimFolderTest : public ::testing::Test {
 protected:
  testing::TemporaryFolder folder{"claim"};
  fs::path claim = folder / "storage-cleanup.lock";
  fs::path record = claim / "owner.json";
};

TEST_F(ClaimFolderTest, OneOwnerAtATimeRecordedAndGoneOnRelease) {
  {
    const auto first = ClaimFolder::tryTake(claim, "test");
    ASSERT_TRUE(first);
    struct stat status{};
    ASSERT_EQ(::lstat(claim.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    EXPECT_EQ(testing::readFixtureFile(record), recordOf(::getpid()));
    // A second taker, even in the same process, opens the folder anew and finds it locked.
    EXPECT_FALSE(ClaimFolder::tryTake(claim, "test"));
    EXPECT_EQ(testing::readFixtureFile(record), recordOf(::getpid()));
  }
  EXPECT_FALSE(fs::exists(claim));
  EXPECT_TRUE(ClaimFolder::tryTake(claim, "test"));
}

TEST_F(ClaimFolderTest, AClaimWhoseOwnerWasKilledIsTakenOver) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t owner = ::fork();
  if (owner == 0) {
    const auto held = ClaimFolder::tryTake(claim, "test");
    const char answer = held ? 'y' : 'n';
    (void)::write(ready[1], &answer, 1);
    ::pause();
    ::_exit(0);
  }
  ::close(ready[1]);
  char answer = 0;
  ASSERT_EQ(::read(ready[0], &answer, 1), 1);
  ::close(ready[0]);
  ASSERT_EQ(answer, 'y');
  EXPECT_FALSE(ClaimFolder::tryTake(claim, "test"));

  ::kill(owner, SIGKILL);
  ::waitpid(owner, nullptr, 0);
  ASSERT_EQ(testing::readFixtureFile(record), recordOf(owner));
  {
    const auto taken = ClaimFolder::tryTake(claim, "test");
    ASSERT_TRUE(taken);
    EXPECT_EQ(testing::readFixtureFile(record), recordOf(::getpid()));
  }
  EXPECT_FALSE(fs::exists(claim));
}

TEST_F(ClaimFolderTest, OlderClaimsKeepALiveOwnerAndGiveUpAGoneOne) {
  const IdleChild live;
  struct Case {
    std::string record;
    bool taken;
  };
  const std::vector<Case> cases{
      {"{\"kind\":\"canonical-compression\",\"pid\":" + std::to_string(live.pid()) + "}", false},
      {"{\"kind\":\"canonical-compression\",\"pid\":" + std::to_string(reapedChild()) + "}", true},
      {"{\"kind\":\"canonical-compression\",\"pid\":", true},  // cut short by a kill
      {"not a record", true},
      // A record of this build whose folder is not locked: the lock, not the process, decides.
      {recordOf(live.pid()), true},
  };
  for (const auto& [content, taken] : cases) {
    testing::writeFixtureFile(record, content);
    {
      const auto claimed = ClaimFolder::tryTake(claim, "test");
      EXPECT_EQ(claimed.has_value(), taken) << content;
      if (claimed) {
        EXPECT_EQ(testing::readFixtureFile(record), recordOf(::getpid()));
      }
    }
    EXPECT_EQ(fs::exists(claim), !taken) << content;
    fs::remove_all(claim);
  }
  // An older build's cleanup left an empty folder, with no owner named.
  fs::create_directory(claim);
  EXPECT_TRUE(ClaimFolder::tryTake(claim, "test"));
}

TEST_F(ClaimFolderTest, SomethingElseAtTheNameRefusesAndStays) {
  testing::writeFixtureFile(claim, "");
  EXPECT_FALSE(ClaimFolder::tryTake(claim, "test"));
  fs::remove(claim);
  fs::create_symlink(folder / "elsewhere", claim);
  fs::create_directory(folder / "elsewhere");
  EXPECT_FALSE(ClaimFolder::tryTake(claim, "test"));
  EXPECT_TRUE(fs::is_empty(folder / "elsewhere"));
  EXPECT_THROW(ClaimFolder::tryTake(folder / "missing/claim", "test"), fs::filesystem_error);
}

}  // namespace
}  // namespace tessaryn
