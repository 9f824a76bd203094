#include "tessaryn/foundation/os/owner_marker.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temporary_folder.hpp"

namespace tessaryn {
namespace {

// A process id that certainly names no process: a child that has been reaped.
pid_t reapedChild() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

class OwnerMarkerTest : public ::testing::Test {
 protected:
  testing::TemporaryFolder folder{"marker"};
  std::filesystem::path marker = folder / "capture-owner.json";
};

TEST_F(OwnerMarkerTest, NamesThisProcessAndIsWrittenOnce) {
  OwnerMarker::write(marker);
  EXPECT_EQ(testing::readFixtureFile(marker), "{\"pid\":" + std::to_string(getpid()) + "}");
  EXPECT_TRUE(OwnerMarker::isLive(marker));
  EXPECT_THROW(OwnerMarker::write(marker), std::filesystem::filesystem_error);
  OwnerMarker::release(marker);
  EXPECT_FALSE(std::filesystem::exists(marker));
  EXPECT_FALSE(OwnerMarker::isLive(marker));
}

TEST_F(OwnerMarkerTest, AGoneProcessIsStaleAndRemoved) {
  testing::writeFixtureFile(marker, "{\"pid\":" + std::to_string(reapedChild()) + "}");
  EXPECT_FALSE(OwnerMarker::isLive(marker));
  OwnerMarker::release(marker);  // not ours: stays
  EXPECT_TRUE(std::filesystem::exists(marker));
  OwnerMarker::removeStale(marker);
  EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST_F(OwnerMarkerTest, WhatCannotBeUnderstoodCountsAsLive) {
  for (const std::string& content :
       std::vector<std::string>{"{\"pid\":0}", "{\"pid\":-5}", "{\"pid\":\"12\"}", "{\"pid\":1.5}", "",
                                "{\"pid\":4294967297}", "[1]", std::string(5000, ' ')}) {
    testing::writeFixtureFile(marker, content);
    EXPECT_TRUE(OwnerMarker::isLive(marker)) << content;
    OwnerMarker::removeStale(marker);
    EXPECT_TRUE(std::filesystem::exists(marker)) << content;
  }
  std::filesystem::remove(marker);
  std::filesystem::create_directory(marker);
  EXPECT_TRUE(OwnerMarker::isLive(marker));
}

TEST_F(OwnerMarkerTest, AnotherUsersLiveProcessIsLive) {
  // pid 1 always exists; for root the signal test succeeds, for others it fails with EPERM: live either way.
  testing::writeFixtureFile(marker, "{\"pid\":1}");
  EXPECT_TRUE(OwnerMarker::isLive(marker));
}

}  // namespace
}  // namespace tessaryn
