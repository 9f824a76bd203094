#include "tessaryn/library/config/app_config.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/temporary_folder.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/json/coding_error.hpp"
#include "tessaryn/library/config/detection_file.hpp"

namespace tessaryn {
namespace {

using testing::readFixtureFile;
using testing::TemporaryFolder;
using testing::writeFixtureFile;

constexpr std::string_view minimalSettings =
    R"({"capture":{"microphone":true,"systemAudio":false},"destinations":[],)"
    R"("engine":{"language":"en","threads":2,"type":"whisper-cpp"},"retention":{"deleteAudioAfterExport":true},)"
    R"("storePath":"\/srv\/store"})";

Environment homeAt(const std::filesystem::path& home) { return Environment::fromVariables({{"HOME", home.string()}}); }

// `text` with its first `from` replaced by `to`.
std::string replacing(std::string text, std::string_view from, std::string_view to) {
  const auto at = text.find(from);
  if (at == std::string::npos) throw std::invalid_argument("Not in the fixture: " + std::string(from));
  return text.replace(at, from.size(), to);
}

TEST(AppConfig, AMinimalFileLoadsAndIsSavedWithExactlyItsKeys) {
  const TemporaryFolder temporary;
  const auto file = temporary / "config.json";
  writeFixtureFile(file, std::string(minimalSettings));
  const auto config = AppConfig::load(file, homeAt(temporary.path()));
  EXPECT_EQ(config.storePath, "/srv/store");
  EXPECT_EQ(config.engine.threads, 2);
  EXPECT_FALSE(config.capture.systemAudio);
  EXPECT_EQ(config.meetingDetection, std::nullopt);

  config.save(temporary / "saved/config.json");
  EXPECT_EQ(readFixtureFile(temporary / "saved/config.json"),
            "{\n"
            "  \"capture\": {\n"
            "    \"microphone\": true,\n"
            "    \"systemAudio\": false\n"
            "  },\n"
            "  \"destinations\": [],\n"
            "  \"engine\": {\n"
            "    \"language\": \"en\",\n"
            "    \"threads\": 2,\n"
            "    \"type\": \"whisper-cpp\"\n"
            "  },\n"
            "  \"retention\": {\n"
            "    \"deleteAudioAfterExport\": true\n"
            "  },\n"
            "  \"storePath\": \"\\/srv\\/store\"\n"
            "}");
}

TEST(AppConfig, RequiredKeysAndWrongTypesFailTheWholeLoad) {
  const TemporaryFolder temporary;
  auto replaced = [](std::string_view from, std::string_view to) {
    return replacing(std::string(minimalSettings), from, to);
  };
  const std::string broken[] = {
      replaced(R"(,"retention":{"deleteAudioAfterExport":true})", ""),
      replaced(R"("threads":2,)", ""),
      replaced(R"("threads":2)", R"("threads":"2")"),
      replaced(R"("storePath":"\/srv\/store")", R"("storePath":null)"),
      replaced(R"("destinations":[])", R"("destinations":[{"id":"notes","path":"\/n"}])"),
      replaced(R"("destinations":[])", R"("destinations":[],"meetingStorage":"FolderExport")"),
      replaced(R"("destinations":[])", R"("destinations":[],"meetingDetection":{"cooldownMinutes":"30"})"),
      replaced(R"("destinations":[])", R"("destinations":[],"userName":7)"),
      "{",
  };
  for (const auto& text : broken) {
    writeFixtureFile(temporary / "config.json", text);
    EXPECT_THROW(AppConfig::load(temporary / "config.json", homeAt(temporary.path())), json::DecodingError) << text;
    EXPECT_EQ(readFixtureFile(temporary / "config.json"), text);
  }
}

TEST(AppConfig, NullOptionalsAndUnknownKeysAreLeftOut) {
  const TemporaryFolder temporary;
  const auto file = temporary / "config.json";
  std::string text(minimalSettings);
  text.insert(1, R"("userName":null,"sync":null,"futureGroup":{"x":1},"meetingStorage":"folderExport",)");
  writeFixtureFile(file, text);
  const auto config = AppConfig::load(file, homeAt(temporary.path()));
  EXPECT_EQ(config.userName, std::nullopt);
  EXPECT_EQ(config.meetingStorage, TranscriptStorageMode::folderExport);
  config.save(file);
  const auto saved = readFixtureFile(file);
  EXPECT_EQ(saved.find("futureGroup"), std::string::npos);
  EXPECT_EQ(saved.find("null"), std::string::npos);
  EXPECT_NE(saved.find("\"meetingStorage\": \"folderExport\""), std::string::npos);
}

TEST(AppConfig, ExpandsTheHomeFolderOnlyInTheStoreAndDestinationPaths) {
  const TemporaryFolder temporary;
  const auto file = temporary / "config.json";
  std::string text = replacing(std::string(minimalSettings), R"("\/srv\/store")", R"("~\/Store")");
  text = replacing(text, R"("destinations":[])",
                   R"("destinations":[{"filenameTemplate":"{{title}}.md","id":"notes","path":"~\/Notes"}])");
  text = replacing(text, R"("language")", R"("modelPath":"~\/m.bin","language")");
  writeFixtureFile(file, text);

  const auto home = temporary.path().string();
  const auto config = AppConfig::load(file, homeAt(temporary.path()));
  EXPECT_EQ(config.storePath, home + "/Store");
  EXPECT_EQ(config.destinations.at(0).path, home + "/Notes");
  EXPECT_EQ(config.engine.modelPath, "~/m.bin");
  config.save(file);
  EXPECT_EQ(AppConfig::load(file, Environment::fromVariables({})).storePath, home + "/Store");
}

TEST(AppConfig, AMissingFileIsTheFirstRunConfigurationAndNothingIsWritten) {
  const TemporaryFolder temporary;
  const auto file = temporary / "not/yet/config.json";
  const auto config = AppConfig::load(file, homeAt("/home/ada"));
  EXPECT_EQ(config, AppConfig::firstRun(homeAt("/home/ada")));
  EXPECT_EQ(config.storePath, "/home/ada/.local/share/Tessaryn/store");
  EXPECT_TRUE(config.destinations.empty());
  EXPECT_EQ(config.engine, EngineConfig{});
  EXPECT_EQ(config.retention, RetentionConfig{});
  EXPECT_EQ(config.meetingStorage, std::nullopt);
  EXPECT_EQ(config.detectionSettings(file), DetectionConfig{});
  EXPECT_FALSE(std::filesystem::exists(temporary / "not"));

  config.save(file);
  EXPECT_EQ(AppConfig::load(file, homeAt("/elsewhere")), config);
}

TEST(AppConfig, DerivedValues) {
  AppConfig config;
  EXPECT_TRUE(config.exportsToFolders());
  config.settleMeetingStorage();
  EXPECT_EQ(config.meetingStorage, TranscriptStorageMode::tessarynOnly);
  EXPECT_FALSE(config.exportsToFolders());

  config.meetingStorage = TranscriptStorageMode::folderExport;
  EXPECT_TRUE(config.activeDestinations().empty());
  EXPECT_TRUE(config.exportsToFolders());

  const FolderDestinationConfig notes{"notes", "/n", "x.md", std::nullopt};
  const FolderDestinationConfig other{"other", "/o", "x.md", std::nullopt};
  config.destinations = {other, notes};
  EXPECT_EQ(config.activeDestinations(), config.destinations);
  config.meetingStorage.reset();
  config.settleMeetingStorage();
  EXPECT_EQ(config.meetingStorage, std::nullopt);
  config.meetingStorage = TranscriptStorageMode::tessarynOnly;
  EXPECT_TRUE(config.activeDestinations().empty());

  const struct {
    std::vector<FolderDestinationConfig> destinations;
    std::optional<std::size_t> index;
  } indexes[] = {{{other, notes}, 1}, {{other}, 0}, {{other, other}, std::nullopt}, {{}, std::nullopt}};
  for (const auto& test : indexes) {
    config.destinations = test.destinations;
    EXPECT_EQ(config.notesDestinationIndex(), test.index) << test.destinations.size();
  }

  EXPECT_TRUE(config.syncsSpeakerProfiles());
  config.sync = SyncConfig{};
  EXPECT_TRUE(config.syncsSpeakerProfiles());
  config.sync->speakerProfiles = false;
  EXPECT_FALSE(config.syncsSpeakerProfiles());
}

TEST(AppConfig, TheDetectionGroupWinsOverTheStandAloneFile) {
  const TemporaryFolder temporary;
  const auto file = temporary / "settings/config.json";
  writeFixtureFile(temporary / "settings/detection.json", R"({"autoRecord":true,"cooldownMinutes":5})");

  AppConfig config;
  const auto legacy = config.detectionSettings(file);
  EXPECT_TRUE(legacy.autoRecord);
  EXPECT_EQ(legacy.cooldownMinutes, 5);
  EXPECT_TRUE(legacy.enabled);

  std::string text(minimalSettings);
  text.insert(1, R"("meetingDetection":{},)");
  writeFixtureFile(file, text);
  EXPECT_EQ(AppConfig::load(file, homeAt(temporary.path())).detectionSettings(file), DetectionConfig{});
  EXPECT_EQ(readFixtureFile(temporary / "settings/detection.json"), R"({"autoRecord":true,"cooldownMinutes":5})");

  writeFixtureFile(temporary / "settings/detection.json", R"({"autoRecord":"yes"})");
  EXPECT_THROW(config.detectionSettings(file), json::DecodingError);
}

TEST(AppConfig, TheLockedSaveWritesBesideItsLock) {
  const TemporaryFolder temporary;
  const auto file = temporary / "new/config.json";
  AppConfig::firstRun(homeAt(temporary.path())).saveLocked(file);
  EXPECT_TRUE(std::filesystem::is_regular_file(temporary / "new/config-write.lock"));
  EXPECT_EQ(AppConfig::load(file, homeAt("/x")).storePath, (temporary / ".local/share/Tessaryn/store").string());
}

TEST(AppConfig, AnUpdateSavesOnlyWhatItsChangeAccepts) {
  const TemporaryFolder temporary;
  const auto file = temporary / "config.json";
  const auto environment = homeAt(temporary.path());

  const auto untouched = AppConfig::updateLocked(file, [](AppConfig&) { return false; }, environment);
  EXPECT_EQ(untouched, AppConfig::firstRun(environment));
  EXPECT_FALSE(std::filesystem::exists(file));

  AppConfig::updateLocked(file, [](AppConfig& config) { return config.userName = "Ana", true; }, environment);
  EXPECT_THROW(AppConfig::updateLocked(
                   file,
                   [](AppConfig& config) -> bool {
                     config.userName = "Bob";
                     throw TessarynError::configuration("The settings changed. Preview again.");
                   },
                   environment),
               TessarynError);
  EXPECT_EQ(AppConfig::load(file, environment).userName, "Ana");
}

TEST(AppConfig, ConcurrentUpdatesLoseNoChange) {
  const TemporaryFolder temporary;
  const auto file = temporary / "config.json";
  const auto environment = homeAt(temporary.path());
  constexpr int updatesPerWriter = 25;
  auto writer = [&] {
    for (int count = 0; count < updatesPerWriter; ++count) {
      AppConfig::updateLocked(file, [](AppConfig& config) { return ++config.engine.threads, true; }, environment);
    }
  };
  std::thread first(writer);
  std::thread second(writer);
  first.join();
  second.join();
  EXPECT_EQ(AppConfig::load(file, environment).engine.threads, 2 * updatesPerWriter);
}

}  // namespace
}  // namespace tessaryn
