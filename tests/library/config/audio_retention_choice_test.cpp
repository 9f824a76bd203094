#include "tessaryn/library/config/audio_retention_choice.hpp"

#include <gtest/gtest.h>

namespace tessaryn {
namespace {

TEST(AudioRetentionChoice, ReadsTheChoiceFromTheTwoFields) {
  EXPECT_EQ(audioRetentionChoice({true, 7, std::nullopt}), AudioRetentionChoice::days);
  EXPECT_EQ(audioRetentionChoice({false, 7, std::nullopt}), AudioRetentionChoice::days);
  EXPECT_EQ(audioRetentionChoice({true, std::nullopt, std::nullopt}), AudioRetentionChoice::untilSaved);
  EXPECT_EQ(audioRetentionChoice({false, std::nullopt, std::nullopt}), AudioRetentionChoice::indefinitely);
}

TEST(AudioRetentionChoice, WritesOnlyWhatTheChoiceNeeds) {
  const struct {
    AudioRetentionChoice choice;
    RetentionConfig before;
    RetentionConfig after;
  } cases[] = {
      {AudioRetentionChoice::untilSaved, {false, 7, 14}, {true, std::nullopt, 14}},
      {AudioRetentionChoice::days, {false, std::nullopt, std::nullopt}, {false, 30, std::nullopt}},
      {AudioRetentionChoice::days, {true, 7, 3}, {true, 7, 3}},
      {AudioRetentionChoice::indefinitely, {true, 7, std::nullopt}, {false, std::nullopt, std::nullopt}},
  };
  for (const auto& test : cases) {
    const auto written = applying(test.choice, test.before);
    EXPECT_EQ(written, test.after) << static_cast<int>(test.choice);
    EXPECT_EQ(audioRetentionChoice(written), test.choice);
  }
  EXPECT_EQ(allAudioRetentionChoices.front(), AudioRetentionChoice::untilSaved);
  EXPECT_EQ(allAudioRetentionChoices.size(), 3u);
}

}  // namespace
}  // namespace tessaryn
