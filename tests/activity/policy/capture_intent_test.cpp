#include "tessaryn/activity/policy/capture_intent.hpp"

#include <gtest/gtest.h>

namespace tessaryn {
namespace {

using Resource = ActivityCaptureIntent::Resource;

TEST(ActivityCaptureIntent, IsRequestedOnlyWhenAskedForAndAllowed) {
  EXPECT_EQ(ActivityCaptureIntent::make(true, true), (ActivityCaptureIntent{true, std::nullopt}));
  EXPECT_FALSE(ActivityCaptureIntent::make(true, false).requested);
  EXPECT_FALSE(ActivityCaptureIntent::make(false, true).requested);

  ActivityCaptureIntent intent{false, Resource::storage};
  intent.request();
  EXPECT_EQ(intent, (ActivityCaptureIntent{true, std::nullopt}));
  intent.resource = Resource::backlog;
  EXPECT_TRUE(intent.requested);
  intent.clear();
  EXPECT_EQ(intent, ActivityCaptureIntent{});
}

TEST(ActivityCaptureIntent, ResumesBelowTheThresholdOfWhatHeldItBack) {
  ActivityStoragePolicy policy;
  policy.backlogSlowdown = 30;
  policy.backlogPause = 120;
  const ActivityCaptureIntent backlog{true, Resource::backlog};
  const ActivityCaptureIntent storage{true, Resource::storage};
  EXPECT_TRUE(backlog.mayResume(true, false, 29, policy));
  EXPECT_FALSE(backlog.mayResume(true, false, 30, policy));
  EXPECT_TRUE(storage.mayResume(true, false, 119, policy));
  EXPECT_FALSE(storage.mayResume(true, false, 120, policy));

  EXPECT_FALSE(backlog.mayResume(true, true, 0, policy));
  EXPECT_FALSE(backlog.mayResume(false, false, 0, policy));
  EXPECT_FALSE((ActivityCaptureIntent{false, Resource::backlog}).mayResume(true, false, 0, policy));
  EXPECT_FALSE((ActivityCaptureIntent{true, std::nullopt}).mayResume(true, false, 0, policy));
}

}  // namespace
}  // namespace tessaryn
