#include "tessaryn/activity/text/interface_role.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string_view>

namespace tessaryn {
namespace {

// The names reach the window context ("AXWebArea" as its content region), so each must be its own.
TEST(ActivityRole, GivesEveryRoleAndSubroleANameOfItsOwn) {
  std::set<std::string_view> roles;
  for (int role = 0; role <= static_cast<int>(ActivityRole::group); ++role) {
    roles.insert(roleName(static_cast<ActivityRole>(role)));
  }
  EXPECT_EQ(roles.size(), static_cast<std::size_t>(ActivityRole::group) + 1);
  EXPECT_EQ(roleName(ActivityRole::none), "");
  EXPECT_EQ(roleName(ActivityRole::staticText), "AXStaticText");

  std::set<std::string_view> subroles;
  for (int subrole = 0; subrole <= static_cast<int>(ActivitySubrole::secureTextField); ++subrole) {
    subroles.insert(subroleName(static_cast<ActivitySubrole>(subrole)));
  }
  EXPECT_EQ(subroles.size(), static_cast<std::size_t>(ActivitySubrole::secureTextField) + 1);
  EXPECT_EQ(subroleName(ActivitySubrole::none), "");
  EXPECT_EQ(subroleName(ActivitySubrole::landmarkMain), "AXLandmarkMain");
}

}  // namespace
}  // namespace tessaryn
