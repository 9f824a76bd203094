#include <gtest/gtest.h>

#include "tessaryn/activity/policy/capture_policy.hpp"
#include "tessaryn/activity/policy/text_node_info.hpp"

namespace tessaryn {
namespace {

namespace Policy = ActivityCapturePolicy;

ActivityTextNodeInfo node(const char* role, const char* subrole = "") {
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
  auto hidden = node("AXWebArea");
  hidden.hidden = true;
  auto protectedText = node("AXStaticText");
  protectedText.protected_ = true;
  auto editableText = node("AXStaticText");
  editableText.editable = true;
  auto verifiedArea = node("AXTextArea");
  verifiedArea.verifiedReadOnly = true;
  const Case cases[] = {
      {node("AXStaticText"), false, "static text"},
      {node("AXGroup"), false, "a container is opened"},
      {node("AXButton"), false, "a button is opened"},
      {hidden, true, "hidden"},
      {protectedText, true, "protected"},
      {editableText, true, "editable, whatever the role"},
      {node(""), true, "no role"},
      {node("AXSecureTextField"), true, "secure role"},
      {node("AXStaticText", "AXSecureTextField"), true, "secure subrole"},
      {node("AXTextField"), true, "text field"},
      {node("AXComboBox"), true, "combo box"},
      {node("AXSearchField"), true, "search field"},
      {node("AXTextArea"), true, "unverified text area"},
      {verifiedArea, false, "verified text area"},
      {node("axstatictext"), false, "roles are exact; an unknown role is opened"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.info.isExcluded(), c.excluded) << c.why;
}

TEST(ActivityCapturePolicy, ReadsTextAreasOnlyWhenKnownReadOnly) {
  EXPECT_TRUE(Policy::isVerifiedReadOnly("AXTextArea", false, false));
  EXPECT_FALSE(Policy::isVerifiedReadOnly("AXTextArea", std::nullopt, false));
  EXPECT_FALSE(Policy::isVerifiedReadOnly("AXTextArea", false, std::nullopt));
  EXPECT_FALSE(Policy::isVerifiedReadOnly("AXTextArea", false, true));
  EXPECT_FALSE(Policy::isVerifiedReadOnly("AXStaticText", false, false));

  EXPECT_TRUE(Policy::isReadableTextRole("AXStaticText", false));
  EXPECT_TRUE(Policy::isReadableTextRole("AXTextArea", true));
  EXPECT_FALSE(Policy::isReadableTextRole("AXTextArea", false));
  EXPECT_FALSE(Policy::isReadableTextRole("AXGroup", true));

  EXPECT_TRUE(Policy::isSecureField("", ""));
  EXPECT_TRUE(Policy::isSecureField("AXStaticText", "AXSecureTextField"));
  EXPECT_FALSE(Policy::isSecureField("AXTextField", ""));
}

}  // namespace
}  // namespace tessaryn
