#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "speakers_fixture.hpp"
#include "support/library/speakers/memory_profile_store.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/library/speakers/profiles/voice_enrollment.hpp"

namespace tessaryn {
namespace {

using testing::recordingStart;

std::string refusalOf(const std::vector<float>& samples) {
  try {
    VoiceEnrollment::validateRecording(samples);
  } catch (const TessarynError& error) {
    EXPECT_EQ(error.kind(), TessarynError::Kind::invalidAudio);
    return error.message();
  }
  return "";
}

/// `seconds` of recording: a lead-in at `floor` level, then a tone at `voice` level.
std::vector<float> reading(double seconds, double floor = 0.001, double voice = 0.1) {
  std::vector<float> samples(static_cast<std::size_t>(seconds * 16000));
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double level = i < 24000 ? floor : voice;
    samples[i] = static_cast<float>(level * std::sqrt(2.0) *
                                    std::sin(2 * std::numbers::pi * 200 * static_cast<double>(i) / 16000.0));
  }
  return samples;
}

TEST(VoiceEnrollment, AcceptsTwentyToFortySecondsOfFiniteSamples) {
  EXPECT_EQ(refusalOf(reading(20)), "");
  EXPECT_EQ(refusalOf(reading(40)), "");
  const std::string tooShort = "Read for at least 20 seconds, then try again.";
  EXPECT_EQ(refusalOf(reading(19.9)), tooShort);
  EXPECT_EQ(refusalOf(reading(40.1)), tooShort);
  auto broken = reading(30);
  broken[5000] = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(refusalOf(broken), tooShort);
}

TEST(VoiceEnrollment, RefusesDistortion) {
  auto samples = reading(20);  // 320000 samples: 0.5 % is 1600
  for (std::size_t i = 0; i < 1599; ++i) samples[30000 + i] = 0.99f;
  EXPECT_EQ(refusalOf(samples), "");
  samples[40000] = -0.98f;
  EXPECT_EQ(refusalOf(samples), "The recording is distorted. Move farther from the microphone and try again.");
}

TEST(VoiceEnrollment, WantsFortyVoicedWindows) {
  // After the 1.5 s lead-in, windows of 0.2 s: 40 loud ones need 8 s of voice.
  const auto quietAfter = [](double voicedSeconds) {
    auto samples = reading(20);
    for (std::size_t i = 24000 + static_cast<std::size_t>(voicedSeconds * 16000); i < samples.size(); ++i)
      samples[i] = 0;
    return samples;
  };
  EXPECT_EQ(refusalOf(quietAfter(8.0)), "");
  EXPECT_EQ(refusalOf(quietAfter(7.8)), "Your voice is too quiet. Move closer to the microphone and try again.");
}

TEST(VoiceEnrollment, ComparesTheVoiceWithTheLeadIn) {
  EXPECT_EQ(refusalOf(reading(20, 0.007, 0.01)), "");  // a quiet lead-in passes whatever the voice
  EXPECT_EQ(refusalOf(reading(20, 0.01, 0.041)), "");
  EXPECT_EQ(refusalOf(reading(20, 0.01, 0.039)),
            "Too much background sound. Try a quieter place and stay quiet during the initial check.");
}

std::vector<float> embedding(std::size_t hot) {
  std::vector<float> vector(256, 0.01f);
  vector[hot] = 1;
  return vector;
}

TEST(VoiceEnrollment, AddsTheSampleOnceAndKeepsTheNewestTen) {
  testing::MemoryProfileStore store;
  const Uuid act = Uuid::random();
  const auto first =
      VoiceEnrollment::enroll(embedding(0), "  Ana ", "MacBook microphone", act, store, recordingStart());
  EXPECT_EQ(first.name, "Ana");
  ASSERT_EQ(first.embeddings.size(), 1U);
  EXPECT_EQ(first.embeddings[0].sourceTranscriptTitle, "Voice setup (MacBook microphone)");
  EXPECT_EQ(first.embeddings[0].enrollmentID, act);
  EXPECT_FALSE(first.embeddings[0].sourceTranscriptID);
  EXPECT_EQ(first.meetingCount, 0);
  EXPECT_EQ(store.saves, 1);
  EXPECT_EQ(VoiceEnrollment::enroll(embedding(0), "ana", "again", act, store, recordingStart() + 5), first);
  EXPECT_EQ(store.saves, 1);

  SpeakerProfile latest;
  for (int i = 1; i <= 10; ++i) {
    latest =
        VoiceEnrollment::enroll(embedding(0), "Ana", std::to_string(i), Uuid::random(), store, recordingStart() + i);
  }
  ASSERT_EQ(latest.embeddings.size(), 10U);
  EXPECT_EQ(latest.embeddings.front().sourceTranscriptTitle, "Voice setup (1)");
  EXPECT_EQ(latest.updatedAt, recordingStart() + 10);
}

TEST(VoiceEnrollment, RefusesSamplesThatDoNotFit) {
  testing::MemoryProfileStore store(
      {testing::profileOf("Bob", {embedding(1)}), testing::profileOf("Ana", {embedding(0)})});
  const auto refusal = [&](const std::vector<float>& vector, const char* name) {
    try {
      VoiceEnrollment::enroll(vector, name, "desk", Uuid::random(), store, recordingStart());
    } catch (const TessarynError& error) {
      EXPECT_EQ(error.kind(), TessarynError::Kind::configuration);
      return error.message();
    }
    return std::string();
  };
  EXPECT_EQ(refusal(embedding(0), " "), "Enter your name and record a voice sample first.");
  EXPECT_EQ(refusal(std::vector<float>(255, 1), "Cy"), "Enter your name and record a voice sample first.");
  EXPECT_EQ(refusal(std::vector<float>(256, 0), "Cy"), "Enter your name and record a voice sample first.");
  EXPECT_EQ(refusal(embedding(1), "Cy"), "This voice already matches Bob. Use that profile name to add your sample.");
  // Under the owner's name the same sample meets the agreement test instead.
  EXPECT_EQ(refusal(embedding(1), "ANA"),
            "This sample does not agree with the saved voice for Ana. Record again or review that profile first.");
  EXPECT_EQ(refusal(embedding(1), "BOB"), "");
  EXPECT_EQ(store.saves, 1);

  // A saved profile without records takes its first sample without an agreement test.
  store.saved.push_back(SpeakerProfile{Uuid::random(), "Dee", {}, 0, recordingStart()});
  EXPECT_EQ(refusal(embedding(2), "Dee"), "");
}

TEST(VoiceEnrollment, MeasuresRootMeanSquareOverARange) {
  const std::vector<float> samples{3, 4, 0, 0};
  EXPECT_DOUBLE_EQ(VoiceEnrollment::rootMeanSquare(samples, 0, 2), std::sqrt(12.5));
  EXPECT_DOUBLE_EQ(VoiceEnrollment::rootMeanSquare(samples, 1, 2), 4);  // one sample: divided by 1
  EXPECT_DOUBLE_EQ(VoiceEnrollment::rootMeanSquare(samples, 2, 2), 0);
}

}  // namespace
}  // namespace tessaryn
