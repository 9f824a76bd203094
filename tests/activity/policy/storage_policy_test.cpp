#include "tessaryn/activity/policy/storage_policy.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "tessaryn/activity/policy/background_scheduling.hpp"
#include "tessaryn/activity/policy/hourly_budget.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"

namespace tessaryn {
namespace {

bool passes(const ActivityStoragePolicy& policy) {
  try {
    policy.validate();
    return true;
  } catch (const TessarynError& error) {
    EXPECT_EQ(error.message(), "Activity retention or background budget is outside its supported range.");
    return false;
  }
}

TEST(ActivityStoragePolicy, DefaultsPassTheirOwnCheck) { EXPECT_TRUE(passes(ActivityStoragePolicy{})); }

TEST(ActivityStoragePolicy, ChecksRangesAndTiers) {
  using Change = std::function<void(ActivityStoragePolicy&)>;
  struct Case {
    const char* name;
    Change change;
    bool valid;
  };
  const Case cases[] = {
      {"raw hours 0", [](auto& p) { p.rawHours = 0; }, false},
      {"a week of raw captures",
       [](auto& p) {
         p.rawHours = 168;
         p.detailDays = 7;
       },
       true},
      {"raw hours 169", [](auto& p) { p.rawHours = 169; }, false},
      {"raw tier longer than the detail tier",
       [](auto& p) {
         p.rawHours = 145;
         p.detailDays = 6;
       },
       false},
      {"daily tier shorter than memories",
       [](auto& p) {
         p.dailyDays = 30;
         p.detailDays = 45;
         p.memoryDays = 45;
       },
       false},
      {"memory tier shorter than details", [](auto& p) { p.memoryDays = 20; }, false},
      {"smallest budget", [](auto& p) { p.budgetMiB = 32; }, true},
      {"largest budget", [](auto& p) { p.budgetMiB = 1048576; }, true},
      {"budget 31", [](auto& p) { p.budgetMiB = 31; }, false},
      {"budget 1048577", [](auto& p) { p.budgetMiB = 1048577; }, false},
      {"reserve 127", [](auto& p) { p.reserveMiB = 127; }, false},
      {"coalescing 61", [](auto& p) { p.coalesceSeconds = 61; }, false},
      {"stable 14", [](auto& p) { p.stableSeconds = 14; }, false},
      {"model time 1801", [](auto& p) { p.modelSecondsPerHour = 1801; }, false},
      {"OCR time 9", [](auto& p) { p.ocrSecondsPerHour = 9; }, false},
      {"slowdown 4", [](auto& p) { p.backlogSlowdown = 4; }, false},
      {"slowdown 5 under pause 6",
       [](auto& p) {
         p.backlogSlowdown = 5;
         p.backlogPause = 6;
       },
       true},
      {"equal thresholds", [](auto& p) { p.backlogSlowdown = p.backlogPause = 50; }, false},
      {"pause 2001", [](auto& p) { p.backlogPause = 2001; }, false},
      {"huge detail days", [](auto& p) { p.detailDays = std::numeric_limits<std::int64_t>::max(); }, false},
  };
  for (const auto& [name, change, valid] : cases) {
    ActivityStoragePolicy policy;
    change(policy);
    EXPECT_EQ(passes(policy), valid) << name;
  }
}

TEST(ActivityBackgroundScheduling, SlowsDownAndPausesWithTheBacklog) {
  ActivityStoragePolicy policy;
  const auto delay = [&](std::int64_t backlog) {
    return ActivityBackgroundScheduling::coalescingDelay(backlog, policy).value();
  };
  EXPECT_EQ(delay(-3), 5);
  EXPECT_EQ(delay(29), 5);
  EXPECT_EQ(delay(30), 30);
  EXPECT_EQ(delay(119), 30);
  EXPECT_EQ(delay(120), 60);
  policy.coalesceSeconds = 45;
  EXPECT_EQ(delay(119), 45);
  EXPECT_EQ(delay(120), 60);
}

TEST(ActivityHourlyBudget, AllowsWorkUntilTheLimitIsUsed) {
  const Date start = Date::fromSecondsSince1970(1'700'000'000);
  ActivityHourlyBudget budget;
  EXPECT_EQ(budget.startedAt, Date::distantPast());
  EXPECT_TRUE(budget.allows(900, start));
  EXPECT_EQ(budget.startedAt, start);
  budget.consume(899.5);
  EXPECT_TRUE(budget.allows(900, start + 10));
  budget.consume(0.5);
  EXPECT_FALSE(budget.allows(900, start + 20));
  budget.consume(-5);
  budget.consume(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(budget.usedSeconds, 900);
  EXPECT_FALSE(budget.allows(0, start + 30));
}

TEST(ActivityHourlyBudget, RollsTheWindowAfterAnHourOrAClockStepBack) {
  const Date start = Date::fromSecondsSince1970(1'700'000'000);
  ActivityHourlyBudget budget{start, 50};
  EXPECT_TRUE(budget.allows(60, start - 1));
  EXPECT_EQ(budget.usedSeconds, 50);
  EXPECT_TRUE(budget.allows(60, start - 1.5));
  EXPECT_EQ(budget.usedSeconds, 0);
  budget.consume(70);
  EXPECT_TRUE(budget.allows(60, budget.startedAt + 3600));
  EXPECT_EQ(budget.usedSeconds, 0);
}

}  // namespace
}  // namespace tessaryn
