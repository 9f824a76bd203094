#include "tessaryn/activity/policy/content_region_policy.hpp"

#include <gtest/gtest.h>

#include "support/wire_round_trip.hpp"
#include "tessaryn/foundation/json/tessaryn_json.hpp"

namespace tessaryn {
namespace {

using Region = ActivityContentRegion;
using Role = ActivityRole;
using Subrole = ActivitySubrole;
using Bounds = ActivityRegionBounds;
namespace Policy = ActivityContentRegionPolicy;

const Bounds window{.x = 100, .y = 50, .width = 1000, .height = 800};

// A frame given as shares of the window.
Bounds share(double x, double y, double width, double height) {
  return {.x = window.x + x * window.width,
          .y = window.y + y * window.height,
          .width = width * window.width,
          .height = height * window.height};
}

TEST(ActivityContentRegionPolicy, DecidesByRoleThenByWhereTheFrameLies) {
  struct Case {
    Role role;
    Subrole subrole;
    std::optional<Bounds> frame;
    Region expected;
  };
  const Case cases[] = {
      {Role::group, Subrole::landmarkBanner, share(0.4, 0.4, 0.5, 0.5), Region::navigation},
      {Role::button, Subrole::none, share(0.4, 0.4, 0.5, 0.5), Region::navigation},
      {Role::window, Subrole::landmarkMain, std::nullopt, Region::main},
      {Role::window, Subrole::none, share(0, 0, 1, 1), Region::unknown},
      {Role::document, Subrole::none, std::nullopt, Region::main},
      {Role::group, Subrole::none, std::nullopt, Region::unknown},
      {Role::group, Subrole::none, share(0.05, 0.1, 0.3, 0.8), Region::navigation},  // a side bar at the left edge
      {Role::group, Subrole::none, share(0.4, 0.1, 0.3, 0.8), Region::unknown},      // neither side bar nor wide
      {Role::webArea, Subrole::none, share(0, 0, 1, 1), Region::main},               // the whole page
      {Role::group, Subrole::none, share(0, 0, 1, 1), Region::unknown},              // too wide for a block
      {Role::group, Subrole::none, share(0.3, 0.2, 0.6, 0.5), Region::main},         // a wide block
      {Role::staticText, Subrole::none, share(0.24, 0.02, 0.2, 0.2), Region::main},  // centre at exactly 34 % and 12 %
      {Role::staticText, Subrole::none, share(0.1, 0.02, 0.2, 0.2), Region::unknown},  // centre left of the content
      {Role::staticText, Subrole::none, share(1, 0.5, 0.1, 0.1), Region::unknown},     // touches the right edge only
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Policy::region(c.role, c.subrole, c.frame, window), c.expected)
        << roleName(c.role) << " " << subroleName(c.subrole);
  }
  const Bounds flat{.x = 0, .y = 0, .width = 0, .height = 100};
  EXPECT_EQ(Policy::region(Role::webArea, Subrole::none, Bounds{.x = 0, .y = 0, .width = 10, .height = 10}, flat),
            Region::unknown);
}

TEST(ActivityContentRegionPolicy, NavigationIsNeverLeftAndUnknownInherits) {
  EXPECT_EQ(Policy::effectiveRegion(Region::navigation, Region::main), Region::navigation);
  EXPECT_EQ(Policy::effectiveRegion(Region::main, Region::navigation), Region::navigation);
  EXPECT_EQ(Policy::effectiveRegion(Region::main, Region::unknown), Region::main);
  EXPECT_EQ(Policy::effectiveRegion(Region::unknown, Region::main), Region::main);
}

TEST(ActivityContentRegionPolicy, ChoosesTheMainAreaByReferencePriorityAreaAndOrder) {
  const ActivityContentCropCandidate web{
      .bounds = share(0.4, 0, 0.6, 1), .role = Role::webArea, .subrole = Subrole::none};
  const ActivityContentCropCandidate group{
      .bounds = share(0.1, 0.1, 0.2, 0.2), .role = Role::group, .subrole = Subrole::none};
  const ActivityContentCropCandidate landmark{
      .bounds = share(0.5, 0.5, 0.2, 0.2), .role = Role::group, .subrole = Subrole::landmarkMain};
  EXPECT_EQ(Policy::mainCandidate({{1, group}, {2, web}}, std::nullopt), web);
  EXPECT_EQ(Policy::mainCandidate({{1, web}, {2, group}}, share(0.15, 0.15, 0.02, 0.02)), group);
  EXPECT_EQ(Policy::mainCandidate({{1, group}, {2, landmark}}, std::nullopt), landmark);
  EXPECT_EQ(landmark.label(), "AXLandmarkMain");
  EXPECT_EQ(group.label(), "AXGroup");

  ActivityContentCropCandidate twin = group;
  twin.role = Role::list;
  EXPECT_EQ(Policy::mainCandidate({{3, group}, {1, twin}}, std::nullopt), twin);
  EXPECT_EQ(Policy::mainCandidate({}, std::nullopt), std::nullopt);
}

TEST(ActivityContentRegionPolicy, FallbackCropLeavesOutTheChrome) {
  const Bounds crop = Policy::fallbackCrop({.x = 0, .y = 0, .width = 100, .height = 200});
  EXPECT_DOUBLE_EQ(crop.x, 24);
  EXPECT_DOUBLE_EQ(crop.y, 24);
  EXPECT_DOUBLE_EQ(crop.width, 74);
  EXPECT_DOUBLE_EQ(crop.height, 172);
}

TEST(ActivityContentRegion, TravelsAsItsNumber) {
  EXPECT_EQ(Policy::regionFromNumber(2), Region::main);
  EXPECT_EQ(Policy::regionFromNumber(3), std::nullopt);
  EXPECT_EQ(Policy::regionFromNumber(-1), std::nullopt);
  EXPECT_EQ(TessarynJSON::decode<Region>("0"), Region::navigation);
  EXPECT_TRUE(testing::failsToDecode<Region>("3"));
}

}  // namespace
}  // namespace tessaryn
