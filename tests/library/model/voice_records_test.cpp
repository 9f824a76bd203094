#include <gtest/gtest.h>

#include "support/wire_round_trip.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/library/model/passage_fingerprint.hpp"
#include "tessaryn/library/model/speaker_attribution_options.hpp"
#include "tessaryn/library/model/transcript.hpp"
#include "tessaryn/library/model/voice_snippet.hpp"

namespace tessaryn {
namespace {

using testing::expectWireRoundTrip;
using testing::failsToDecode;

TEST(SpeakerAttributionOptions, NeedOnlyTheSplitFlag) {
  const auto automatic = expectWireRoundTrip<SpeakerAttributionOptions>(R"({"splitMicrophone":false})");
  EXPECT_FALSE(automatic.microphoneCount || automatic.systemCount);
  expectWireRoundTrip<SpeakerAttributionOptions>(R"({"microphoneCount":2,"splitMicrophone":true,"systemCount":4})");
  EXPECT_TRUE(failsToDecode<SpeakerAttributionOptions>("{}"));
  EXPECT_TRUE(failsToDecode<SpeakerAttributionOptions>(R"({"microphoneCount":1.5,"splitMicrophone":true})"));
}

TEST(SpeakerAttributionOptions, GiveEachTrackItsOwnCount) {
  const SpeakerAttributionOptions options{2, 5, false};
  EXPECT_EQ(options.speakerCount(TrackKind::microphone), 2);
  EXPECT_EQ(options.speakerCount(TrackKind::systemAudio), 5);
  EXPECT_EQ((SpeakerAttributionOptions{2, std::nullopt, false}).speakerCount(TrackKind::systemAudio), std::nullopt);
}

TEST(SpeakerAttributionOptions, AcceptCountsFromOneToFiftyOrAutomatic) {
  for (const auto count :
       {std::optional<std::int64_t>(), std::optional<std::int64_t>(1), std::optional<std::int64_t>(50)}) {
    EXPECT_NO_THROW((SpeakerAttributionOptions{count, count, false}.validate()));
  }
  for (const std::int64_t count : {0, 51, -1}) {
    for (const auto& options :
         {SpeakerAttributionOptions{count, std::nullopt, false}, SpeakerAttributionOptions{3, count, false}}) {
      try {
        options.validate();
        ADD_FAILURE() << count;
      } catch (const TessarynError& error) {
        EXPECT_EQ(error, TessarynError::configuration("A speaker count must be between 1 and 50, or Automatic."));
      }
    }
  }
}

TEST(PassageFingerprint, WindowsMayLackTheirVectorAndQualityIsOneOfFive) {
  const auto window =
      expectWireRoundTrip<PassageFingerprint::Window>(R"({"end":2,"quality":"multipleVoices","start":0.5})");
  EXPECT_FALSE(window.vector || window.speechSeconds);
  for (const std::string_view quality : {"clean", "overlap", "multipleVoices", "insufficientSpeech", "unavailable"}) {
    expectWireRoundTrip<PassageFingerprint::Window>(R"({"end":2,"quality":")" + std::string(quality) +
                                                    R"(","start":0})");
  }
  EXPECT_TRUE(failsToDecode<PassageFingerprint::Window>(R"({"end":2,"quality":"noisy","start":0})"));

  const std::string collection =
      R"({"collectedAt":"2024-05-01T10:00:00.000Z","model":"other-model","passages":[{"segment":{"end":1,)"
      R"("speaker":{"me":{}},"start":0,"text":"hi"},"segmentIndex":0,"trackOffset":0,"windows":[{"end":1,)"
      R"("quality":"clean","speechSeconds":1,"start":0,"vector":[1]}]}]})";
  EXPECT_FALSE(expectWireRoundTrip<PassageFingerprintCollection>(collection).isCurrent());
  std::string unknownQuality = collection;
  unknownQuality.replace(unknownQuality.find("clean"), 5, "muddy");
  EXPECT_TRUE(failsToDecode<PassageFingerprintCollection>(unknownQuality));
}

TEST(VoiceSnippet, IsPendingUntilNamedOrDismissed) {
  const std::string clip =
      R"({"dismissed":false,"id":"0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9","segment":{"end":1,"speaker":{"them":{}},)"
      R"("start":0,"text":"hi"},"segmentIndex":3,"track":"systemAudio","trackOffset":0.5,"vector":[0.6,0.8]})";
  VoiceSnippet snippet = expectWireRoundTrip<VoiceSnippet>(clip);
  EXPECT_TRUE(snippet.isPending());
  EXPECT_EQ(snippet.fileName(), "0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9.wav");
  snippet.name = "Grace";
  EXPECT_FALSE(snippet.isPending());
  snippet.name.reset();
  snippet.dismissed = true;
  EXPECT_FALSE(snippet.isPending());

  std::string withoutDismissed = clip;
  withoutDismissed.erase(1, std::string(R"("dismissed":false,)").size());
  EXPECT_TRUE(failsToDecode<VoiceSnippet>(withoutDismissed));
}

}  // namespace
}  // namespace tessaryn
