#include "tessaryn/library/setup/setup_plan.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/present.hpp"
#include "support/temporary_folder.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/json/tessaryn_json.hpp"
#include "tessaryn/library/config/detection_file.hpp"

namespace tessaryn {
namespace {

using testing::present;
using testing::readFixtureFile;
using testing::TemporaryFolder;
using testing::writeFixtureFile;

// A settings file in a folder of its own below a temporary home folder.
class SetupPlanTest : public ::testing::Test {
 protected:
  TemporaryFolder home;
  Environment environment = Environment::fromVariables({{"HOME", home.path().string()}});
  std::filesystem::path file = home / "settings/config.json";

  AppConfig load() const { return AppConfig::load(file, environment); }
  void save(const AppConfig& config) const { config.save(file); }
  SetupPlan preview(const SetupChoices& choices) const { return SetupPlan::preview(choices, file, environment); }
  bool apply(const SetupPlan& plan) const { return plan.apply(file, environment); }
};

// The sentence of the configuration error that `action` throws, or nothing.
std::string refusalOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const TessarynError& error) {
    EXPECT_EQ(error.kind(), TessarynError::Kind::configuration);
    return error.message();
  }
  return "";
}

TEST_F(SetupPlanTest, WithoutSettingsTheDefaultsAreShownAndNoChangeWritesNothing) {
  const auto plan = preview({});
  EXPECT_EQ(plan.version, 2);
  EXPECT_EQ(plan.configurationPath, file.string());
  EXPECT_EQ(plan.before.storage, SetupStorage::local);
  EXPECT_EQ(plan.before.savedStorage, std::nullopt);
  EXPECT_TRUE(plan.before.exportFolders.empty());
  EXPECT_TRUE(plan.before.microphone);
  EXPECT_TRUE(plan.before.systemAudio);
  EXPECT_EQ(plan.before.transcriptionEngine, "speech-analyzer");
  EXPECT_EQ(plan.before.transcriptionLanguage, "en");
  EXPECT_EQ(plan.before.preferences, (SetupSettings::Preferences{true, true, std::nullopt, true}));
  EXPECT_EQ(plan.after, plan.before);

  EXPECT_FALSE(apply(plan));
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(SetupPlanTest, EachBrokenAnswerIsRefusedWithWhatToChooseInstead) {
  writeFixtureFile(home / "a-file", "x");
  const struct {
    SetupChoices choices;
    const char* sentence;
  } cases[] = {
      {{.keepAudioDays = -1}, "Choose a nonnegative number of retention days."},
      {{.storage = SetupStorage::local, .exportFolder = "/notes"}, "Choose Markdown storage to use an export folder."},
      {{.exportFolder = "notes"}, "Choose an absolute path for the Markdown folder."},
      {{.exportFolder = std::string("/no\0tes", 7)}, "Choose an absolute path for the Markdown folder."},
      {{.exportFolder = (home / "a-file").string()}, "The Markdown destination is an existing file. Choose a folder."},
      {{.storage = SetupStorage::markdown}, "Choose a folder for Markdown export."},
      {{.microphone = false, .systemAudio = false}, "Keep at least one meeting audio source enabled."},
      {{.transcriptionEngine = "Whisper-cpp"}, "Choose speech-analyzer, parakeet, or whisper-cpp."},
      {{.transcriptionLanguage = ""}, "Choose a language code such as en or en-US."},
      {{.transcriptionLanguage = "en US"}, "Choose a language code such as en or en-US."},
      {{.transcriptionLanguage = std::string(65, 'a')}, "Choose a language code such as en or en-US."},
      // The first broken answer in the order of the rules decides.
      {{.transcriptionEngine = "x", .keepAudioDays = -1}, "Choose a nonnegative number of retention days."},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(refusalOf([&] { preview(test.choices); }), test.sentence);
  }
  EXPECT_FALSE(std::filesystem::exists(file.parent_path()));
}

TEST_F(SetupPlanTest, AnswersWithinTheRulesAreTaken) {
  const auto plan = preview({.microphoneDevice = "USB Mic",
                             .transcriptionEngine = "parakeet",
                             .transcriptionLanguage = "zh_Hant-TW",
                             .keepAudioDays = 30,
                             .deleteAudioAfterExport = false});
  EXPECT_EQ(plan.after.microphoneDevice, "USB Mic");
  EXPECT_EQ(plan.after.transcriptionEngine, "parakeet");
  EXPECT_EQ(plan.after.transcriptionLanguage, "zh_Hant-TW");
  EXPECT_EQ(present(plan.after.preferences).keepAudioDays, 30);
  EXPECT_FALSE(present(plan.after.preferences).deleteAudioAfterExport);
  ASSERT_TRUE(apply(plan));
  EXPECT_EQ(load().capture.microphoneDeviceName, "USB Mic");
  EXPECT_EQ(load().retention.keepAudioDays, 30);
  EXPECT_EQ(refusalOf([&] { preview({.transcriptionLanguage = std::string(64, 'a')}); }), "");

  EXPECT_TRUE(apply(preview({.microphoneDevice = "", .keepAudioDays = 0})));
  EXPECT_EQ(load().capture.microphoneDeviceName, std::nullopt);
  EXPECT_EQ(load().retention.keepAudioDays, std::nullopt);
}

TEST_F(SetupPlanTest, TheAudioSourcesAreCheckedOnlyWhenOneIsAnswered) {
  auto config = load();
  config.capture.systemAudio = false;
  EXPECT_EQ(refusalOf([&] { SetupChoices{.microphone = false}.applied(config, {}, environment); }),
            "Keep at least one meeting audio source enabled.");
  config.capture.microphone = false;
  EXPECT_EQ(refusalOf([&] { SetupChoices{}.applied(config, {}, environment); }), "");
}

TEST_F(SetupPlanTest, AnExportFolderBecomesTheNotesDestinationAndTurnsOnMarkdown) {
  const auto plan = preview({.exportFolder = "~/Notes/./drafts/.."});
  const auto folder = (home / "Notes").string();
  EXPECT_EQ(plan.after.storage, SetupStorage::markdown);
  EXPECT_EQ(plan.after.savedStorage, TranscriptStorageMode::folderExport);
  EXPECT_EQ(plan.after.exportFolders, (std::vector<SetupSettings::Destination>{{"notes", folder}}));
  ASSERT_TRUE(apply(plan));
  EXPECT_EQ(load().destinations,
            (std::vector<FolderDestinationConfig>{{"notes", folder, "mtg-{{date}}-{{title_slug}}.md", std::nullopt}}));
  EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST_F(SetupPlanTest, AnExportFolderReplacesOnlyThePathOfTheNotesDestination) {
  const FolderDestinationConfig work{"work", "/w", "{{title}}.md", "body"};
  const FolderDestinationConfig notes{"notes", "/n", "{{date}}.md", std::nullopt};
  const FolderDestinationConfig other{"other", "/o", "o.md", std::nullopt};
  const struct {
    std::vector<FolderDestinationConfig> destinations;
    std::vector<std::string> paths;
  } cases[] = {
      {{work, notes}, {"/w", "/chosen"}},
      {{work}, {"/chosen"}},
      {{work, other}, {"/w", "/o", "/chosen"}},
  };
  for (const auto& test : cases) {
    auto config = load();
    config.destinations = test.destinations;
    const auto proposed = SetupChoices{.exportFolder = "/chosen"}.applied(config, {}, environment);
    std::vector<std::string> paths;
    paths.reserve(proposed.destinations.size());
    for (const auto& destination : proposed.destinations) paths.push_back(destination.path);
    EXPECT_EQ(paths, test.paths);
    EXPECT_EQ(proposed.destinations.front().bodyTemplate, test.destinations.front().bodyTemplate);
  }
}

TEST_F(SetupPlanTest, MarkdownStorageNeedsEveryDestinationToBeAFolder) {
  writeFixtureFile(home / "now-a-file", "x");
  auto config = load();
  config.destinations = {{"notes", (home / "now-a-file").string(), "n.md", std::nullopt}};
  save(config);
  EXPECT_EQ(refusalOf([&] { preview({.storage = SetupStorage::markdown}); }), "Choose a folder for Markdown export.");
  EXPECT_EQ(refusalOf([&] { preview({.microphone = false}); }), "");
}

TEST_F(SetupPlanTest, APlanForAnotherVersionOrFileIsRefusedBeforeTheLock) {
  auto plan = preview({.microphone = false});
  const auto refusal = "This setup plan belongs to a different configuration or setup version. Preview again.";
  plan.version = 1;
  EXPECT_EQ(refusalOf([&] { apply(plan); }), refusal);
  plan.version = 2;
  EXPECT_EQ(refusalOf([&] { plan.apply(home / "elsewhere/config.json", environment); }), refusal);
  EXPECT_FALSE(std::filesystem::exists(file.parent_path()));
  EXPECT_FALSE(std::filesystem::exists(home / "elsewhere"));
}

TEST_F(SetupPlanTest, SettingsChangedSinceThePreviewAreNotOverwritten) {
  const auto plan = preview({.transcriptionLanguage = "de"});
  const auto overlapping = preview({.systemAudio = false, .transcriptionLanguage = "de"});
  auto edited = plan;
  edited.after.transcriptionLanguage = "fr";
  EXPECT_EQ(refusalOf([&] { apply(edited); }), "The proposed settings differ from the preview. Preview again.");

  auto changed = load();
  changed.capture.systemAudio = false;
  save(changed);
  const auto saved = readFixtureFile(file);
  // The answers no longer lead where the preview said they would.
  EXPECT_EQ(refusalOf([&] { apply(plan); }), "The proposed settings differ from the preview. Preview again.");
  // They still do, but from settings that are neither those previewed nor the outcome.
  EXPECT_EQ(refusalOf([&] { apply(overlapping); }), "Settings changed after the preview. Preview again.");
  EXPECT_EQ(readFixtureFile(file), saved);
}

TEST_F(SetupPlanTest, AChangeThePlanDoesNotShowIsKeptAndAPlanWritesOnce) {
  const auto plan = preview({.systemAudio = false});
  auto elsewhere = load();
  elsewhere.userName = "Ada";
  save(elsewhere);
  EXPECT_TRUE(apply(plan));
  EXPECT_FALSE(apply(plan));
  EXPECT_EQ(load().userName, "Ada");
  EXPECT_FALSE(load().capture.systemAudio);
}

TEST_F(SetupPlanTest, APlanReadFromJSONAppliesLikeTheOneItWasWrittenFrom) {
  const auto plan = preview({.storage = SetupStorage::local, .keepAudioDays = 7});
  const auto decoded = TessarynJSON::decode<SetupPlan>(TessarynJSON::encode(plan));
  EXPECT_EQ(decoded, plan);
  EXPECT_TRUE(apply(decoded));
  EXPECT_EQ(load().meetingStorage, TranscriptStorageMode::tessarynOnly);
}

TEST_F(SetupPlanTest, ThePlanNamesTheSameFileBeforeAndAfterItsFolderExistsAndThroughLinks) {
  const auto nested = home / "new/deeper/config.json";
  const auto plan = SetupPlan::preview({.microphone = false}, nested, environment);
  EXPECT_EQ(plan.configurationPath, nested.string());
  std::filesystem::create_directories(nested.parent_path());
  std::filesystem::create_directory_symlink(home / "new", home / "link");
  EXPECT_EQ(SetupPlan::canonicalConfigurationPath(home / "link/deeper/config.json"), nested.string());
  EXPECT_TRUE(plan.apply(home / "link/deeper/config.json", environment));
  EXPECT_FALSE(AppConfig::load(nested, environment).capture.microphone);
}

TEST_F(SetupPlanTest, ADetectionAnswerCopiesTheStandAloneSettingsIntoTheFile) {
  DetectionConfig legacy;
  legacy.cooldownMinutes = 45;
  const auto legacyFile = file.parent_path() / "detection.json";
  saveDetectionConfig(legacy, legacyFile);
  const auto legacyText = readFixtureFile(legacyFile);

  const auto plan = preview({.stopReminders = false});
  EXPECT_TRUE(present(plan.before.preferences).stopReminders);
  EXPECT_FALSE(present(plan.after.preferences).stopReminders);
  ASSERT_TRUE(apply(plan));
  auto expected = legacy;
  expected.stopGuard.enabled = false;
  EXPECT_EQ(load().meetingDetection, expected);
  EXPECT_EQ(readFixtureFile(legacyFile), legacyText);
}

TEST_F(SetupPlanTest, AnswersThatChangeNothingShownWriteNothing) {
  const auto plan = preview({.meetingDetection = true});
  EXPECT_EQ(plan.after, plan.before);
  EXPECT_FALSE(apply(plan));
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(SetupRules, UsableExportFolders) {
  const TemporaryFolder temporary;
  writeFixtureFile(temporary / "file", "x");
  std::filesystem::create_directory_symlink(temporary.path(), temporary / "folder-link");
  EXPECT_TRUE(SetupPlan::isUsableExportFolder(temporary.path().string()));
  EXPECT_TRUE(SetupPlan::isUsableExportFolder((temporary / "not-yet").string()));
  EXPECT_TRUE(SetupPlan::isUsableExportFolder((temporary / "folder-link").string()));
  EXPECT_FALSE(SetupPlan::isUsableExportFolder((temporary / "file").string()));
  EXPECT_FALSE(SetupPlan::isUsableExportFolder("relative"));
  EXPECT_FALSE(SetupPlan::isUsableExportFolder(std::string("/a\0b", 4)));
}

}  // namespace
}  // namespace tessaryn
