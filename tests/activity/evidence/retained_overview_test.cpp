#include "tessaryn/activity/evidence/retained_overview.hpp"

#include <gtest/gtest.h>

#include "tessaryn/foundation/text/graphemes.hpp"

namespace tessaryn {
namespace {

using namespace ActivityRetainedOverview;

ActivityRetainedDetail detail(std::string text, std::vector<Uuid> ids) {
  ActivityRetainedDetail made;
  made.text = std::move(text);
  made.sourceObservationIDs = std::move(ids);
  return made;
}

TEST(ActivityRetainedOverview, TitlesTheFirstFourAppsInOrder) {
  EXPECT_EQ(title({"Safari", "Mail", "Safari", "Xcode", "Notes", "Calendar"}),
            "Activity in Calendar, Mail, Notes, Safari");
  EXPECT_EQ(title({"mail", "Zed"}), "Activity in Zed, mail");
  EXPECT_EQ(title({}), "Activity in ");
  EXPECT_EQ(text({}, {}),
            "Activity in . No details passed the local source checks. Captured evidence can be inspected separately.");
}

TEST(ActivityRetainedOverview, SpreadsFourDetailsOverThePeriod) {
  EXPECT_EQ(text({detail("Only one.", {})}, {"Mail"}), "Captured content:\n• Only one.");
  std::vector<ActivityRetainedDetail> ten;
  ten.reserve(10);
  for (int index = 0; index < 10; ++index) ten.push_back(detail("Detail " + std::to_string(index), {Uuid::random()}));
  EXPECT_EQ(text(ten, {}), "Captured content:\n• Detail 0\n• Detail 3\n• Detail 6\n• Detail 9");

  // Two details of the same observations: both are shown, the second through the filling pass.
  const Uuid shared = Uuid::random();
  EXPECT_EQ(text({detail("A.", {shared}), detail("B.", {shared})}, {}), "Captured content:\n• A.\n• B.");
}

TEST(ActivityRetainedOverview, DropsMiddleDetailsUntilTheTextFits) {
  std::vector<ActivityRetainedDetail> four;
  four.reserve(4);
  for (int index = 0; index < 4; ++index)
    four.push_back(detail(std::to_string(index) + std::string(370, 'x'), {Uuid::random()}));
  const std::string overview = text(four, {});
  EXPECT_LE(characterCount(overview), 1200u);
  EXPECT_NE(overview.find("\n• 0"), std::string::npos);
  EXPECT_NE(overview.find("\n• 3"), std::string::npos);
  EXPECT_EQ(overview.find("\n• 2"), std::string::npos);  // The later middle one goes first.
}

}  // namespace
}  // namespace tessaryn
