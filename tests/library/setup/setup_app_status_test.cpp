#include "tessaryn/library/setup/setup_app_status.hpp"

#include <gtest/gtest.h>

#include "support/present.hpp"
#include "support/wire_round_trip.hpp"
#include "tessaryn/foundation/json/tessaryn_json.hpp"

namespace tessaryn {
namespace {

using testing::failsToDecode;
using testing::present;

constexpr std::string_view fullStatus =
    R"({"activityCaptureRunning":true,"activityPermissions":{"accessibility":true,"screen":false},)"
    R"("calendar":"denied","meetingWindowTitles":false,"microphone":"granted","notifications":"notDetermined",)"
    R"("systemAudioCheck":{"checkedAt":"2026-03-05T14:07:09.250Z","detected":true}})";

TEST(SetupAppStatus, CarriesTheApplicationsWordsUnchanged) {
  const auto status = TessarynJSON::decode<SetupAppStatus>(fullStatus);
  EXPECT_EQ(status.microphone, "granted");
  EXPECT_EQ(status.notifications, "notDetermined");
  EXPECT_EQ(status.calendar, "denied");
  EXPECT_TRUE(status.activityCaptureRunning);
  EXPECT_EQ(present(status.activityPermissions),
            (std::map<std::string, bool>{{"accessibility", true}, {"screen", false}}));
  const SetupAudioCheck& check = present(status.systemAudioCheck);
  EXPECT_TRUE(check.detected);
  EXPECT_EQ(check.checkedAt, Date::fromSecondsSince1970(1772719629.25));

  const auto again = TessarynJSON::decode<SetupAppStatus>(TessarynJSON::encode(status));
  EXPECT_EQ(again.activityPermissions, status.activityPermissions);
  EXPECT_EQ(present(again.systemAudioCheck).checkedAt, check.checkedAt);
}

TEST(SetupAppStatus, NeedsEveryRequiredKeyButNoneOfTheOptionalOnes) {
  const auto minimal = TessarynJSON::decode<SetupAppStatus>(
      R"({"activityCaptureRunning":false,"calendar":"","meetingWindowTitles":true,"microphone":"","notifications":""})");
  EXPECT_FALSE(minimal.systemAudioCheck);
  EXPECT_FALSE(minimal.activityPermissions);
  EXPECT_TRUE(failsToDecode<SetupAppStatus>(R"({"calendar":"","meetingWindowTitles":true,"microphone":"",)"
                                            R"("notifications":""})"));
  EXPECT_TRUE(failsToDecode<SetupAudioCheck>(R"({"detected":true})"));
}

}  // namespace
}  // namespace tessaryn
