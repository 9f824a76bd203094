#include "tessaryn/library/config/detection_file.hpp"

#include <gtest/gtest.h>

#include "support/temporary_folder.hpp"
#include "tessaryn/foundation/json/coding_error.hpp"

namespace tessaryn {
namespace {

using testing::readFixtureFile;
using testing::TemporaryFolder;
using testing::writeFixtureFile;

TEST(DetectionFile, AMissingFileGivesTheDefaultsAndIsNotCreated) {
  const TemporaryFolder temporary;
  EXPECT_EQ(loadDetectionConfig(temporary / "detection.json"), DetectionConfig{});
  EXPECT_FALSE(std::filesystem::exists(temporary / "detection.json"));
}

TEST(DetectionFile, SavesEveryKeyAndReadsItBack) {
  const TemporaryFolder temporary;
  const auto file = temporary / "settings/detection.json";
  writeFixtureFile(file, R"({"stopGuard":{"stopOnLock":true},"unknown":1})");
  auto config = loadDetectionConfig(file);
  EXPECT_TRUE(config.stopGuard.stopOnLock);
  EXPECT_EQ(config.stopGuard.maxDurationMinutes, 240);

  config.calendarLeadMinutes = -5;
  saveDetectionConfig(config, file);
  const auto saved = readFixtureFile(file);
  for (const char* key :
       {"\"enabled\"", "\"microphoneActivity\"", "\"meetingAppWindows\"", "\"autoRecord\"", "\"calendar\"",
        "\"calendarLeadMinutes\": -5", "\"cooldownMinutes\"", "\"promptPanel\"", "\"idleMinutes\"",
        "\"autoStopMinutes\"", "\"snoozeMinutes\"", "\"maxDurationMinutes\"", "\"stopOnSleep\"", "\"stopOnLock\": true",
        "\"stopWhenCallEnds\"", "\"endOfCallGraceSeconds\""}) {
    EXPECT_NE(saved.find(key), std::string::npos) << key;
  }
  EXPECT_EQ(saved.find("unknown"), std::string::npos);
  EXPECT_EQ(loadDetectionConfig(file), config);
}

TEST(DetectionFile, AKeyOfTheWrongTypeFailsTheLoad) {
  const TemporaryFolder temporary;
  writeFixtureFile(temporary / "detection.json", R"({"stopGuard":{"idleMinutes":"10"}})");
  EXPECT_THROW(loadDetectionConfig(temporary / "detection.json"), json::DecodingError);
  writeFixtureFile(temporary / "detection.json", "not json");
  EXPECT_THROW(loadDetectionConfig(temporary / "detection.json"), json::DecodingError);
}

}  // namespace
}  // namespace tessaryn
