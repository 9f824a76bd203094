#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/disk/disk_fault_walk.hpp"
#include "tessaryn/activity/store/activity_store.hpp"

namespace tessaryn {
namespace {

namespace fs = std::filesystem;
using testing::DiskCall;
using testing::DiskScenario;
using testing::walkEveryDiskFault;

constexpr std::int64_t roomyBudget = std::int64_t{1} << 40;
const Date now = Date::fromSecondsSince1970(1'700'000'000);

ActivityObservation observationAt(Date timestamp, const std::string& text) {
  return ActivityObservation::make(Uuid::random(), timestamp, "com.example.editor", "Editor", "Quarterly plan", text);
}

ActivityStore storeIn(const fs::path& folder) { return ActivityStore(folder / "activity", roomyBudget); }

// A failing disk while one segment is saved beside another that stays as it is: the segment must
// load as it was or as it is now, the listing must show only segment files that decode, and the
// bystander and the preferences must not change.
class SegmentSaveOnAFailingDisk : public ::testing::Test {
 protected:
  const ActivitySegment bystander = ActivitySegment::make(Uuid::random(), {observationAt(now - 600, "Agenda.")});
  const ActivitySegment earlier = ActivitySegment::make(Uuid::random(), {observationAt(now - 300, "Revenue grew.")});
  const ActivitySegment newer = ActivitySegment::make(
      earlier.id, {earlier.observations.front(), observationAt(now - 240, "Revenue grew in the third quarter.")});
  ActivityPreferences preferences = [] {
    ActivityPreferences chosen;
    chosen.allowedAppIDs = {"com.example.editor"};
    return chosen;
  }();

  void prepareWith(const fs::path& folder, bool withEarlier) const {
    const ActivityStore store = storeIn(folder);
    store.savePreferences(preferences);
    store.saveSegment(bystander);
    if (withEarlier) store.saveSegment(earlier);
  }

  void expectStored(const fs::path& folder, const std::vector<std::optional<ActivitySegment>>& allowed) const {
    const ActivityStore store = storeIn(folder);
    std::optional<ActivitySegment> found;
    const std::vector<fs::path> files = store.segmentFiles();
    if (files.size() == 2) found = store.loadSegment(earlier.id);
    EXPECT_NE(std::find(allowed.begin(), allowed.end(), found), allowed.end()) << "the segment is neither form";
    EXPECT_EQ(store.loadSegment(bystander.id), bystander);
    EXPECT_EQ(store.loadPreferences(), preferences);

    std::vector<ActivitySegment> page{bystander};
    if (found) page.insert(page.begin(), *found);
    EXPECT_EQ(store.page(0, ActivityStore::maximumPageSize), page);
  }

  DiskScenario scenario(bool withEarlier) const {
    const std::optional<ActivitySegment> before = withEarlier ? std::optional(earlier) : std::nullopt;
    return {
        .prepare = [this, withEarlier](const fs::path& folder) { prepareWith(folder, withEarlier); },
        .run = [this](const fs::path& folder) { storeIn(folder).saveSegment(newer); },
        .expectEarlierOrNew = [this, before](const fs::path& folder) { expectStored(folder, {before, newer}); },
        .expectNew = [this](const fs::path& folder) { expectStored(folder, {newer}); },
        .beforeRetry = {},
    };
  }
};

TEST_F(SegmentSaveOnAFailingDisk, ReplacingSaveLeavesTheOldSegmentOrTheNewOne) {
  const auto counts = walkEveryDiskFault(scenario(true));
  EXPECT_GE(counts[DiskCall::write], 1);
  EXPECT_GE(counts[DiskCall::sync], 2) << "the file and its folder";
  EXPECT_GE(counts[DiskCall::rename], 1);
  EXPECT_GE(counts[DiskCall::create], 1);
}

TEST_F(SegmentSaveOnAFailingDisk, NewSegmentLeavesNothingOrTheNewSegment) {
  const auto counts = walkEveryDiskFault(scenario(false));
  EXPECT_GE(counts[DiskCall::rename], 1);
}

// The first save of all creates the store's folders too.
TEST_F(SegmentSaveOnAFailingDisk, FirstSaveIntoAnEmptyFolderLeavesNothingOrTheNewSegment) {
  const auto scenario = DiskScenario{
      .prepare = [](const fs::path&) {},
      .run = [this](const fs::path& folder) { storeIn(folder).saveSegment(newer); },
      .expectEarlierOrNew =
          [this](const fs::path& folder) {
            const std::vector<ActivitySegment> page = storeIn(folder).page(0, ActivityStore::maximumPageSize);
            EXPECT_TRUE(page.empty() || page == std::vector{newer}) << "the segment is neither form";
          },
      .expectNew =
          [this](const fs::path& folder) {
            EXPECT_EQ(storeIn(folder).page(0, ActivityStore::maximumPageSize), std::vector{newer});
          },
      .beforeRetry = {},
  };
  const auto counts = walkEveryDiskFault(scenario);
  EXPECT_GE(counts[DiskCall::makeFolder], 2) << "the root and its segments folder";
}

}  // namespace
}  // namespace tessaryn
