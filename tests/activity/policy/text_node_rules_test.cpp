#include <gtest/gtest.h>

#include "tessaryn/activity/policy/capture_policy.hpp"
#include "tessaryn/activity/policy/text_node_info.hpp"

namespace tessaryn {
namespace {

namespace Policy = ActivityCapturePolicy;

using Role = ActivityRole;
using Subrole = ActivitySubrole;

ActivityTextNodeInfo node(Role role, Subrole subrole = Subrole::none) {
  ActivityTextNodeInfo info;
  info.role = role;
  info.subrole = subrole;
  return info;
}

TEST(ActivityTextNodeInfo, ExcludesSecretsInputAndUnverifiedTextAreas) {
  struct Case {
    ActivityTextNodeInfo info;
    bool excluded;
    const char* why;
  };
  auto hidden = node(Role::webArea);
  hidden.hidden = true;
  auto protectedText = node(Role::staticText);
  protectedText.protected_ = true;
  auto editableText = node(Role::staticText);
  editableText.editable = true;
  auto verifiedArea = node(Role::textArea);
  verifiedArea.verifiedReadOnly = true;
  const Case cases[] = {
      {node(Role::staticText), false, "static text"},
      {node(Role::group), false, "a container is opened"},
      {node(Role::button), false, "a button is opened"},
      {hidden, true, "hidden"},
      {protectedText, true, "protected"},
      {editableText, true, "editable, whatever the role"},
      {node(Role::none), true, "no role"},
      {node(Role::secureTextField), true, "secure role"},
      {node(Role::staticText, Subrole::secureTextField), true, "secure subrole"},
      {node(Role::textField), true, "text field"},
      {node(Role::comboBox), true, "combo box"},
      {node(Role::searchField), true, "search field"},
      {node(Role::textArea), true, "unverified text area"},
      {verifiedArea, false, "verified text area"},
      {node(Role::menuItem), false, "a role in no table is opened"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.info.isExcluded(), c.excluded) << c.why;
}

TEST(ActivityCapturePolicy, ReadsTextAreasOnlyWhenKnownReadOnly) {
  EXPECT_TRUE(Policy::isVerifiedReadOnly(Role::textArea, false, false));
  EXPECT_FALSE(Policy::isVerifiedReadOnly(Role::textArea, std::nullopt, false));
  EXPECT_FALSE(Policy::isVerifiedReadOnly(Role::textArea, false, std::nullopt));
  EXPECT_FALSE(Policy::isVerifiedReadOnly(Role::textArea, false, true));
  EXPECT_FALSE(Policy::isVerifiedReadOnly(Role::staticText, false, false));

  EXPECT_TRUE(Policy::isReadableTextRole(Role::staticText, false));
  EXPECT_TRUE(Policy::isReadableTextRole(Role::textArea, true));
  EXPECT_FALSE(Policy::isReadableTextRole(Role::textArea, false));
  EXPECT_FALSE(Policy::isReadableTextRole(Role::group, true));

  EXPECT_TRUE(Policy::isSecureField(Role::none, Subrole::none));
  EXPECT_TRUE(Policy::isSecureField(Role::staticText, Subrole::secureTextField));
  EXPECT_FALSE(Policy::isSecureField(Role::textField, Subrole::none));
}

}  // namespace
}  // namespace tessaryn
