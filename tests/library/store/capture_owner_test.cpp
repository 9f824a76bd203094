#include "tessaryn/library/store/capture_owner.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/temporary_folder.hpp"

namespace tessaryn {
namespace {

namespace fs = std::filesystem;
using testing::readFixtureFile;
using testing::writeFixtureFile;

// The id of a process that has ended and been reaped.
pid_t goneProcess() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

TEST(CaptureOwner, MarksALiveRecordingUntilItsOwnerReleasesIt) {
  testing::TemporaryFolder session("session");
  EXPECT_FALSE(isCaptureActive(session.path()));
  const fs::path marker = writeCaptureOwner(session.path());
  EXPECT_EQ(marker, session / "capture-owner.json");
  EXPECT_EQ(readFixtureFile(marker), "{\"pid\":" + std::to_string(::getpid()) + "}");
  EXPECT_TRUE(isCaptureActive(session.path()));
  EXPECT_THROW(writeCaptureOwner(session.path()), fs::filesystem_error);

  removeStaleCaptureOwner(session.path());
  EXPECT_TRUE(fs::exists(marker)) << "a live owner's marker is not stale";
  releaseCaptureOwner(std::nullopt);
  EXPECT_TRUE(fs::exists(marker));
  releaseCaptureOwner(marker);
  EXPECT_FALSE(fs::exists(marker));
}

TEST(CaptureOwner, LeavesOtherOwnersAloneAndClearsTheDead) {
  testing::TemporaryFolder session("session");
  const fs::path marker = session / "capture-owner.json";
  writeFixtureFile(marker, "{\"pid\":" + std::to_string(::getppid()) + "}");
  releaseCaptureOwner(marker);
  EXPECT_TRUE(fs::exists(marker)) << "another process's marker stays";

  writeFixtureFile(marker, "{\"pid\":" + std::to_string(goneProcess()) + "}");
  EXPECT_FALSE(isCaptureActive(session.path()));
  removeStaleCaptureOwner(session.path());
  EXPECT_FALSE(fs::exists(marker));

  for (const char* content : {"{\"pid\":0}", "{\"pid\":\"12\"}", "{\"pid\":1.5}", ""}) {
    SCOPED_TRACE(content);
    writeFixtureFile(marker, content);
    EXPECT_TRUE(isCaptureActive(session.path()));
    removeStaleCaptureOwner(session.path());
    EXPECT_TRUE(fs::exists(marker));
  }
}

}  // namespace
}  // namespace tessaryn
