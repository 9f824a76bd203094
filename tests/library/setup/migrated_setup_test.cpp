// A setup run on a support folder that still carried the former product name: the folder is moved,
// a plan is previewed on the moved settings, and two processes apply that plan at once.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "support/temporary_folder.hpp"
#include "tessaryn/foundation/os/support_folders.hpp"
#include "tessaryn/library/config/support_folder_migration.hpp"
#include "tessaryn/library/config/support_locations.hpp"
#include "tessaryn/library/setup/setup_plan.hpp"

namespace tessaryn {
namespace {

using testing::TemporaryFolder;
using testing::writeFixtureFile;

constexpr double childBoundSeconds = 30;

// What the child process reports through its exit status.
enum ApplyStatus : int { wrote = 10, alreadyInPlace = 11, failed = 12 };

int applyStatus(const SetupPlan& plan, const std::filesystem::path& file, const Environment& environment) {
  try {
    return plan.apply(file, environment) ? wrote : alreadyInPlace;
  } catch (...) {
    return failed;
  }
}

// The exit status of the child `pid`, which is killed when it has not ended within the bound.
int exitStatusOf(pid_t pid) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::duration<double>(childBoundSeconds);
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > giveUp) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      ADD_FAILURE() << "The applying child did not end.";
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(MigratedSetup, TwoProcessesApplyingOnePlanWriteOnce) {
  const TemporaryFolder home;
  const auto environment = Environment::fromVariables({{"HOME", home.path().string()}});
  writeFixtureFile(legacySupportFolder(environment) / "config.json",
                   R"({"capture":{"microphone":true,"systemAudio":true},"destinations":[],)"
                   R"("engine":{"language":"en","threads":0,"type":"speech-analyzer"},)"
                   R"("retention":{"deleteAudioAfterExport":true},"storePath":"~/.local/share/Quorvane/store"})");

  const auto migration = SupportFolderMigration::migrateIfNeeded(environment);
  ASSERT_EQ(migration, (SupportFolderMigration::Outcome{true, 1, std::nullopt}));
  const auto file = defaultConfigURL(environment);
  EXPECT_EQ(AppConfig::load(file, environment).storePath, (productSupportFolder(environment) / "store").string());

  const auto plan = SetupPlan::preview({.systemAudio = false, .transcriptionLanguage = "de"}, file, environment);
  EXPECT_TRUE(plan.before.systemAudio);
  EXPECT_FALSE(plan.after.systemAudio);

  int gate[2];
  ASSERT_EQ(::pipe(gate), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(gate[1]);
    char go = 0;
    const bool released = ::read(gate[0], &go, 1) == 1;
    ::_exit(released ? applyStatus(plan, file, environment) : failed);
  }
  ::close(gate[0]);
  // Both start from the same moment; the settings lock decides which one writes.
  ASSERT_EQ(::write(gate[1], "g", 1), 1);
  ::close(gate[1]);
  const int parentStatus = applyStatus(plan, file, environment);
  const int childStatus = exitStatusOf(child);

  EXPECT_EQ((parentStatus == wrote) + (childStatus == wrote), 1) << parentStatus << " " << childStatus;
  EXPECT_EQ((parentStatus == alreadyInPlace) + (childStatus == alreadyInPlace), 1)
      << parentStatus << " " << childStatus;
  const auto applied = AppConfig::load(file, environment);
  EXPECT_FALSE(applied.capture.systemAudio);
  EXPECT_EQ(applied.engine.language, "de");
  EXPECT_EQ(applied.storePath, (productSupportFolder(environment) / "store").string());
}

}  // namespace
}  // namespace tessaryn
