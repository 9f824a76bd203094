#include <gtest/gtest.h>

#include "support/wire_round_trip.hpp"
#include "tessaryn/activity/policy/hourly_budget.hpp"
#include "tessaryn/activity/policy/narrative_server_status.hpp"
#include "tessaryn/activity/policy/preferences.hpp"

namespace tessaryn {
namespace {

using testing::expectWireRoundTrip;
using testing::failsToDecode;

constexpr std::string_view defaultPolicy =
    R"({"backlogPause":120,"backlogSlowdown":30,"budgetMiB":256,"coalesceSeconds":5,"dailyDays":365,"detailDays":30,)"
    R"("memoryDays":90,"modelSecondsPerHour":180,"ocrSecondsPerHour":900,"rawHours":24,"reserveMiB":1024,)"
    R"("stableSeconds":60})";

TEST(ActivityStoragePolicyCoding, MissingKeysTakeTheirDefaults) {
  EXPECT_EQ(TessarynJSON::decode<ActivityStoragePolicy>("{}"), ActivityStoragePolicy{});
  EXPECT_EQ(ActivityWire::encode(ActivityStoragePolicy{}), defaultPolicy);
  expectWireRoundTrip<ActivityStoragePolicy>(defaultPolicy);
  const auto nulls = TessarynJSON::decode<ActivityStoragePolicy>(R"({"rawHours":null,"stableSeconds":20})");
  EXPECT_EQ(nulls.rawHours, 24);
  EXPECT_EQ(nulls.stableSeconds, 20);
}

TEST(ActivityStoragePolicyCoding, AMissingMemoryTierFollowsTheOthers) {
  const auto memoryDays = [](std::string_view text) {
    return TessarynJSON::decode<ActivityStoragePolicy>(text).memoryDays;
  };
  EXPECT_EQ(memoryDays(R"({"detailDays":200})"), 200);
  EXPECT_EQ(memoryDays(R"({"dailyDays":60})"), 60);
  EXPECT_EQ(memoryDays(R"({"dailyDays":30,"detailDays":45})"), 45);
  EXPECT_EQ(memoryDays(R"({"dailyDays":30,"detailDays":45,"memoryDays":null})"), 45);
  EXPECT_EQ(memoryDays(R"({"detailDays":200,"memoryDays":120})"), 120);
}

TEST(ActivityStoragePolicyCoding, KeepsOutOfRangeValuesAndRefusesOtherTypes) {
  EXPECT_EQ(TessarynJSON::decode<ActivityStoragePolicy>(R"({"rawHours":0})").rawHours, 0);
  EXPECT_TRUE(failsToDecode<ActivityStoragePolicy>(R"({"rawHours":"24"})"));
  EXPECT_TRUE(failsToDecode<ActivityStoragePolicy>(R"({"rawHours":1.5})"));
  EXPECT_TRUE(failsToDecode<ActivityStoragePolicy>("[]"));
}

TEST(ActivityHourlyBudgetCoding, NeedsBothKeys) {
  expectWireRoundTrip<ActivityHourlyBudget>(R"({"startedAt":"2024-05-01T12:00:00.000Z","usedSeconds":12.5})");
  EXPECT_TRUE(failsToDecode<ActivityHourlyBudget>(R"({"usedSeconds":0})"));
  EXPECT_TRUE(failsToDecode<ActivityHourlyBudget>(R"({"startedAt":"2024-05-01T12:00:00.000Z"})"));
}

TEST(ActivityNarrativeCoding, SettingsAndStatusNeedEveryKey) {
  expectWireRoundTrip<ActivityNarrativeSettings>(
      R"({"endpoint":"http:\/\/127.0.0.1:11434","model":"gemma4:12b","provider":"apple"})");
  EXPECT_TRUE(failsToDecode<ActivityNarrativeSettings>(R"({"model":"m","provider":"apple"})"));
  expectWireRoundTrip<ActivityNarrativeServerStatus>(R"({"available":false,"detail":"Not running.","models":[]})");
  EXPECT_TRUE(failsToDecode<ActivityNarrativeServerStatus>(R"({"available":true,"detail":"Ready."})"));
}

TEST(ActivityPreferencesCoding, TheEmptyObjectIsTheDefaults) {
  const auto preferences = TessarynJSON::decode<ActivityPreferences>("{}");
  EXPECT_EQ(preferences, ActivityPreferences{});
  const std::string written = ActivityWire::encode(preferences);
  EXPECT_EQ(written,
            R"({"agentAccess":false,"allowedAppIDs":[],"automaticallyResume":false,"captureClipboard":false,)"
            R"("captureEditableText":false,"captureInteractions":false,"captureMyWords":false,"captureOCR":false,)"
            R"("captureRequested":false,"captureText":true,"inputExcludedAppIDs":[],"narrative":{"endpoint":)"
            R"("http:\/\/127.0.0.1:11434","model":"gemma4:12b","provider":"apple"},"narrativeTenMinutes":false,)"
            R"("storage":)" +
                std::string(defaultPolicy) + R"(,"summarizeLocally":true})");
  expectWireRoundTrip<ActivityPreferences>(written);
}

TEST(ActivityPreferencesCoding, NullsKeepDefaultsAndPresentValuesReplaceThem) {
  const auto preferences = TessarynJSON::decode<ActivityPreferences>(
      R"({"allowedAppIDs":["com.apple.Notes"],"captureOCR":null,"captureText":null,"extra":1,)"
      R"("myWordsSince":"2024-05-01T12:00:00Z","storage":{},"summarizeLocally":false})");
  EXPECT_TRUE(preferences.captureText);
  EXPECT_FALSE(preferences.captureOCR);
  EXPECT_FALSE(preferences.summarizeLocally);
  EXPECT_EQ(preferences.allowedAppIDs, std::vector<std::string>{"com.apple.Notes"});
  EXPECT_EQ(preferences.myWordsSince, parseISO8601("2024-05-01T12:00:00Z"));
  EXPECT_EQ(preferences.storage, ActivityStoragePolicy{});
}

TEST(ActivityPreferencesCoding, InvalidNarrativeSettingsBecomeTheDefaults) {
  const auto preferences = TessarynJSON::decode<ActivityPreferences>(
      R"({"captureClipboard":true,"narrative":{"endpoint":"http:\/\/192.168.1.2:11434","model":"m","provider":"ollama"}})");
  EXPECT_EQ(preferences.narrative, ActivityNarrativeSettings{});
  EXPECT_TRUE(preferences.captureClipboard);
  const auto unknownProvider =
      TessarynJSON::decode<ActivityPreferences>(R"({"narrative":{"endpoint":"","model":"m","provider":"cloud"}})");
  EXPECT_EQ(unknownProvider.narrative, ActivityNarrativeSettings{});
  const auto subscription = TessarynJSON::decode<ActivityPreferences>(
      R"({"narrative":{"endpoint":"","model":"haiku","provider":"claude-subscription"}})");
  EXPECT_EQ(subscription.narrative.provider, "claude-subscription");
}

TEST(ActivityPreferencesCoding, RefusesValuesOfTheWrongType) {
  EXPECT_TRUE(failsToDecode<ActivityPreferences>(R"({"captureOCR":"yes"})"));
  EXPECT_TRUE(failsToDecode<ActivityPreferences>(R"({"storage":{"rawHours":"24"}})"));
  EXPECT_TRUE(failsToDecode<ActivityPreferences>(R"({"narrative":{"provider":"apple"}})"));
  EXPECT_TRUE(failsToDecode<ActivityPreferences>("[]"));
}

}  // namespace
}  // namespace tessaryn
