#include <gtest/gtest.h>

#include "support/wire_round_trip.hpp"
#include "tessaryn/library/model/canonical_compression_config.hpp"
#include "tessaryn/library/model/capture_config.hpp"
#include "tessaryn/library/model/detection_config.hpp"
#include "tessaryn/library/model/engine_config.hpp"
#include "tessaryn/library/model/folder_destination_config.hpp"
#include "tessaryn/library/model/retention_config.hpp"
#include "tessaryn/library/model/sync_config.hpp"
#include "tessaryn/library/model/transcript_storage_mode.hpp"

namespace tessaryn {
namespace {

using testing::expectWireRoundTrip;
using testing::failsToDecode;

TEST(SettingsRecords, TheFirstRunValuesAreTheMinimalDocuments) {
  EXPECT_EQ(expectWireRoundTrip<EngineConfig>(R"({"language":"en","threads":0,"type":"speech-analyzer"})"),
            EngineConfig{});
  EXPECT_EQ(expectWireRoundTrip<CaptureConfig>(R"({"microphone":true,"systemAudio":true})"), CaptureConfig{});
  EXPECT_EQ(expectWireRoundTrip<RetentionConfig>(R"({"deleteAudioAfterExport":true})"), RetentionConfig{});
  EXPECT_EQ(expectWireRoundTrip<SyncConfig>("{}"), SyncConfig{});
  expectWireRoundTrip<FolderDestinationConfig>(R"({"filenameTemplate":"{{title}}","id":"notes","path":"~\/Notes"})");
  expectWireRoundTrip<CanonicalCompressionConfig>(R"({"automatic":false})");
}

TEST(SettingsRecords, RequiredKeysAreNeverDefaulted) {
  EXPECT_TRUE(failsToDecode<EngineConfig>(R"({"language":"en","type":"parakeet"})"));
  EXPECT_TRUE(failsToDecode<EngineConfig>(R"({"language":"en","threads":"4","type":"parakeet"})"));
  EXPECT_TRUE(failsToDecode<CaptureConfig>(R"({"microphone":true})"));
  EXPECT_TRUE(failsToDecode<RetentionConfig>("{}"));
  EXPECT_TRUE(failsToDecode<FolderDestinationConfig>(R"({"id":"notes","path":"\/n"})"));
  EXPECT_TRUE(failsToDecode<CanonicalCompressionConfig>("{}"));
}

TEST(SettingsRecords, OptionalFieldsRoundTrip) {
  expectWireRoundTrip<EngineConfig>(
      R"({"binaryPath":"~\/bin\/whisper","diarization":true,"diarizationFa":0.07,"diarizationFb":0.8,)"
      R"("diarizationMaxSpeakers":6,"diarizationMinSpeakers":1,"diarizationThreshold":0.6,"language":"en-US",)"
      R"("modelPath":"\/m\/model.bin","passageFingerprints":false,"speakerMatchThreshold":0.8,"threads":4,)"
      R"("type":"whisper-cpp"})");
  expectWireRoundTrip<CaptureConfig>(
      R"({"echoCancellation":false,"echoOverlapThreshold":0.5,"echoSuppression":true,"microphone":false,)"
      R"("microphoneDeviceName":"USB Mic","systemAudio":true,"voiceProcessing":true})");
  expectWireRoundTrip<RetentionConfig>(
      R"({"deleteAudioAfterExport":false,"keepAudioDays":7,"keepVoiceFingerprintDays":30})");
}

TEST(SettingsRecords, DerivedValues) {
  EngineConfig engine{};
  EXPECT_TRUE(engine.collectsPassageFingerprints());
  engine.passageFingerprints = false;
  EXPECT_FALSE(engine.collectsPassageFingerprints());

  RetentionConfig retention;
  EXPECT_EQ(retention.voiceFingerprintRetentionDays(), 90);
  for (const auto& [stored, effective] : {std::pair<std::int64_t, std::int64_t>{0, 1}, {-3, 1}, {1, 1}, {45, 45}}) {
    retention.keepVoiceFingerprintDays = stored;
    EXPECT_EQ(retention.voiceFingerprintRetentionDays(), effective) << stored;
  }
}

TEST(TranscriptStorageMode, IsMadeOnlyFromItsExactRawValue) {
  EXPECT_EQ(transcriptStorageMode("tessarynOnly"), TranscriptStorageMode::tessarynOnly);
  EXPECT_EQ(transcriptStorageMode("folderExport"), TranscriptStorageMode::folderExport);
  EXPECT_EQ(transcriptStorageMode("FolderExport"), std::nullopt);
  EXPECT_EQ(displayName(TranscriptStorageMode::tessarynOnly), "Tessaryn only");
  EXPECT_EQ(displayName(TranscriptStorageMode::folderExport), "Tessaryn + Markdown folder");
  EXPECT_EQ(rawValue(allTranscriptStorageModes.back()), "folderExport");
}

constexpr std::string_view defaultDetection =
    R"({"autoRecord":false,"calendar":true,"calendarLeadMinutes":2,"cooldownMinutes":30,"enabled":true,)"
    R"("meetingAppWindows":true,"microphoneActivity":false,"promptPanel":true,"stopGuard":{"autoStopMinutes":10,)"
    R"("enabled":true,"endOfCallGraceSeconds":90,"idleMinutes":10,"maxDurationMinutes":240,"snoozeMinutes":15,)"
    R"("stopOnLock":false,"stopOnSleep":true,"stopWhenCallEnds":true}})";

TEST(DetectionConfig, EveryMissingOrNullKeyTakesItsDefault) {
  EXPECT_EQ(TessarynJSON::decode<DetectionConfig>("{}"), DetectionConfig{});
  EXPECT_EQ(ActivityWire::encode(DetectionConfig{}), defaultDetection);
  expectWireRoundTrip<DetectionConfig>(defaultDetection);

  const auto nulls = TessarynJSON::decode<DetectionConfig>(R"({"cooldownMinutes":null,"stopGuard":null})");
  EXPECT_EQ(nulls, DetectionConfig{});
  const auto lockOnly = TessarynJSON::decode<DetectionConfig>(R"({"stopGuard":{"stopOnLock":true}})");
  StopGuardConfig expected;
  expected.stopOnLock = true;
  EXPECT_EQ(lockOnly.stopGuard, expected);
  EXPECT_EQ(TessarynJSON::decode<DetectionConfig>(R"({"calendarLeadMinutes":-5})").calendarLeadMinutes, -5);
}

TEST(DetectionConfig, AValueOfAnotherTypeFailsTheWhole) {
  EXPECT_TRUE(failsToDecode<DetectionConfig>(R"({"cooldownMinutes":"30"})"));
  EXPECT_TRUE(failsToDecode<DetectionConfig>(R"({"stopGuard":{"idleMinutes":true}})"));
  EXPECT_TRUE(failsToDecode<DetectionConfig>(R"({"stopGuard":[]})"));
  EXPECT_TRUE(failsToDecode<DetectionConfig>("[]"));
}

}  // namespace
}  // namespace tessaryn
