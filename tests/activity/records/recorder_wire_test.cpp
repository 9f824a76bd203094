#include <gtest/gtest.h>

#include "tessaryn/activity/records/recorder_command.hpp"
#include "tessaryn/activity/records/recorder_event.hpp"

namespace tessaryn {
namespace {

TEST(ActivityRecorderCommand, ClampsTheIntervalAndRenewsOnStartAndHeartbeat) {
  ActivityRecorderCommand command;
  command.action = "stop";
  EXPECT_FALSE(command.clampedCaptureInterval());
  EXPECT_FALSE(command.renewsLease());
  for (const auto& [given, clamped] : {std::pair{0.5, 2.0}, {500.0, 120.0}, {7.5, 7.5}}) {
    command.captureInterval = given;
    EXPECT_EQ(command.clampedCaptureInterval(), clamped) << given;
  }
  command.action = "start";
  EXPECT_TRUE(command.renewsLease());
  command.action = "heartbeat";
  EXPECT_TRUE(command.renewsLease());
  command.action = "Heartbeat";
  EXPECT_FALSE(command.renewsLease());
}

TEST(ActivityRecorderEvent, CarriesAtMostOnePayload) {
  const auto paused = ActivityRecorderEvent::withState(ActivityRecorderState::paused);
  EXPECT_EQ(paused.state, "paused");
  EXPECT_FALSE(paused.diagnostic || paused.observation || paused.wordPart);

  const auto words = ActivityRecorderEvent::withWordPart(MyWordsPart{});
  EXPECT_EQ(words.state, "words");
  EXPECT_TRUE(words.wordPart);
  EXPECT_FALSE(words.observation);

  const auto observation = ActivityRecorderEvent::withObservation(ActivityObservation{});
  EXPECT_EQ(observation.state, "observation");
  EXPECT_TRUE(observation.observation);
  EXPECT_FALSE(observation.diagnostic);
}

}  // namespace
}  // namespace tessaryn
