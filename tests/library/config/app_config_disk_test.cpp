#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "support/disk/disk_fault_walk.hpp"
#include "tessaryn/library/config/app_config.hpp"

namespace tessaryn {
namespace {

namespace fs = std::filesystem;
using testing::DiskCall;
using testing::DiskScenario;
using testing::walkEveryDiskFault;

fs::path settingsIn(const fs::path& folder) { return folder / "support" / "config.json"; }

Environment homeIn(const fs::path& folder) {
  return Environment::fromVariables({{"HOME", (folder / "home").string()}});
}

// The change under test; it sets values rather than adding to them, so running it again after a
// failure gives the same settings.
bool nameTheUser(AppConfig& config) {
  config.userName = "Ada";
  config.engine.threads = 4;
  return true;
}

// A failing disk while the settings are updated under their lock: the file must load as it was
// (or as nothing, before the first save) or with the change applied, never otherwise.
class SettingsUpdateOnAFailingDisk : public ::testing::Test {
 protected:
  static AppConfig earlierIn(const fs::path& folder) {
    AppConfig config = AppConfig::firstRun(homeIn(folder));
    config.storePath = "/srv/store";
    config.destinations = {FolderDestinationConfig{
        .id = "notes", .path = "/srv/notes", .filenameTemplate = "{{date}} {{title}}", .bodyTemplate = std::nullopt}};
    return config;
  }

  static AppConfig newerIn(const fs::path& folder) {
    AppConfig config = earlierIn(folder);
    nameTheUser(config);
    return config;
  }

  static AppConfig firstRunChangedIn(const fs::path& folder) {
    AppConfig config = AppConfig::firstRun(homeIn(folder));
    nameTheUser(config);
    return config;
  }

  static void update(const fs::path& folder) {
    AppConfig::updateLocked(settingsIn(folder), nameTheUser, homeIn(folder));
  }

  static AppConfig stored(const fs::path& folder) { return AppConfig::load(settingsIn(folder), homeIn(folder)); }
};

TEST_F(SettingsUpdateOnAFailingDisk, UpdateLeavesTheOldSettingsOrTheChangedOnes) {
  const auto scenario = DiskScenario{
      .prepare = [](const fs::path& folder) { earlierIn(folder).saveLocked(settingsIn(folder)); },
      .run = update,
      .expectEarlierOrNew =
          [](const fs::path& folder) {
            const AppConfig found = stored(folder);
            EXPECT_TRUE(found == earlierIn(folder) || found == newerIn(folder)) << "the settings are neither form";
          },
      .expectNew = [](const fs::path& folder) { EXPECT_EQ(stored(folder), newerIn(folder)); },
      .beforeRetry = {},
  };
  const auto counts = walkEveryDiskFault(scenario);
  EXPECT_GE(counts[DiskCall::write], 1);
  EXPECT_GE(counts[DiskCall::sync], 2) << "the file and its folder";
  EXPECT_GE(counts[DiskCall::rename], 1);
  EXPECT_GE(counts[DiskCall::create], 2) << "the lock file and the temporary";
}

TEST_F(SettingsUpdateOnAFailingDisk, FirstUpdateLeavesNoSettingsOrTheChangedOnes) {
  const auto scenario = DiskScenario{
      .prepare = [](const fs::path&) {},
      .run = update,
      .expectEarlierOrNew =
          [](const fs::path& folder) {
            if (!fs::exists(settingsIn(folder))) return;
            EXPECT_EQ(stored(folder), firstRunChangedIn(folder)) << "the settings are neither form";
          },
      .expectNew = [](const fs::path& folder) { EXPECT_EQ(stored(folder), firstRunChangedIn(folder)); },
      .beforeRetry = {},
  };
  const auto counts = walkEveryDiskFault(scenario);
  EXPECT_GE(counts[DiskCall::makeFolder], 1) << "the support folder";
}

}  // namespace
}  // namespace tessaryn
