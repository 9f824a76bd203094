#include "tessaryn/library/setup/app_termination_policy.hpp"

#include <gtest/gtest.h>

namespace tessaryn {
namespace {

constexpr std::string_view recording =
    "A recording is in progress. Stop recording and wait for processing to finish before quitting.";
constexpr std::string_view recovery =
    "Saved recordings are being recovered. Wait for recovery to finish before quitting.";
constexpr std::string_view processing = "A recording is still processing. Wait for it to finish before quitting.";
constexpr std::string_view voiceSetup = "Voice setup is running. Finish or cancel it before quitting.";
constexpr std::string_view maintenance = "Storage maintenance is running. Wait for it to finish before quitting.";
constexpr std::string_view activity =
    "Activity observations have not been saved. Keep Tessaryn open and resolve the Activity error before quitting.";

TEST(AppTerminationPolicy, TheMostPressingWorkAnswers) {
  using AppTerminationPolicy::quitRefusal;
  const struct {
    AppWorkInProgress work;
    std::optional<std::string_view> refusal;
  } cases[] = {
      {{}, std::nullopt},
      {{.recordingActive = true}, recording},
      {{.recordingPending = true}, recording},
      {{.processingRecording = true}, processing},
      {{.processingRecording = true, .recoveringRecordings = true}, recovery},
      {{.voiceSetupRunning = true}, voiceSetup},
      {{.storageMaintenanceRunning = true, .activityUnsaved = true}, maintenance},
      {{.activityUnsaved = true}, activity},
      {{.recordingPending = true, .voiceSetupRunning = true, .recoveringRecordings = true}, recording},
  };
  for (const auto& test : cases) EXPECT_EQ(quitRefusal(test.work), test.refusal);
}

}  // namespace
}  // namespace tessaryn
