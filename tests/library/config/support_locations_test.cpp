#include "tessaryn/library/config/support_locations.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "support/temporary_folder.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"

namespace tessaryn {
namespace {

using testing::TemporaryFolder;

TEST(SupportLocations, LieInTheProductSupportFolder) {
  const auto environment = Environment::fromVariables({{"HOME", "/home/ada"}});
  EXPECT_EQ(defaultConfigURL(environment), "/home/ada/.local/share/Tessaryn/config.json");
  EXPECT_EQ(defaultStoreURL(environment), "/home/ada/.local/share/Tessaryn/store");
  EXPECT_EQ(defaultModelURL(environment), "/home/ada/.local/share/Tessaryn/models/ggml-base.en.bin");
  EXPECT_EQ(legacyDetectionURL(environment), "/home/ada/.local/share/Tessaryn/detection.json");

  const auto moved = Environment::fromVariables({{"HOME", "/home/ada"}, {"XDG_DATA_HOME", "/data"}});
  EXPECT_EQ(defaultConfigURL(moved), "/data/Tessaryn/config.json");
}

TEST(SupportLocations, FollowASettingsFileKeptElsewhere) {
  EXPECT_EQ(legacyDetectionURLBeside("/srv/settings/config.json"), "/srv/settings/detection.json");
}

TEST(SettingsLock, CreatesTheFolderAndLocksBesideTheSettingsFile) {
  const TemporaryFolder temporary;
  const auto settings = temporary / "not/yet/config.json";
  const int result = withSettingsLock(settings, [&] {
    EXPECT_TRUE(std::filesystem::is_regular_file(temporary / "not/yet/config-write.lock"));
    return 7;
  });
  EXPECT_EQ(result, 7);
  EXPECT_FALSE(std::filesystem::exists(settings));
}

TEST(SettingsLock, WaitsForTheWriterThatHoldsIt) {
  const TemporaryFolder temporary;
  std::atomic<bool> held = false;
  std::atomic<bool> released = false;
  const std::jthread writer([&] {
    withFileLock(temporary.path(), "config-write.lock", true, [&] {
      held = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      released = true;
    });
  });
  while (!held) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(withSettingsLock(temporary / "config.json", [&] { return released.load(); }));
}

TEST(SettingsLock, RefusesALinkAtTheLockAndLeavesTheSettingsUntouched) {
  const TemporaryFolder temporary;
  const auto settings = temporary / "config.json";
  testing::writeFixtureFile(settings, "{}");
  testing::writeFixtureFile(temporary / "elsewhere", "");
  std::filesystem::create_symlink(temporary / "elsewhere", temporary / "config-write.lock");
  bool ran = false;
  try {
    withSettingsLock(settings, [&] { ran = true; });
    FAIL() << "the lock was taken through a link";
  } catch (const TessarynError& error) {
    EXPECT_EQ(error.message(), "Canonical write lock is unavailable.");
  }
  EXPECT_FALSE(ran);
  EXPECT_EQ(testing::readFixtureFile(settings), "{}");
}

}  // namespace
}  // namespace tessaryn
