#include "tessaryn/activity/policy/browser_content_policy.hpp"

#include <gtest/gtest.h>

namespace tessaryn {
namespace {

namespace Policy = ActivityBrowserContentPolicy;

constexpr const char* chrome = "com.google.Chrome";
constexpr const char* editor = "com.example.editor";

TEST(ActivityBrowserContentPolicy, KnowsBrowsersAndTheirFurtherIdentifiers) {
  EXPECT_TRUE(Policy::isBrowser("COM.APPLE.SAFARI"));
  EXPECT_TRUE(Policy::isBrowser("com.google.Chrome.canary"));
  EXPECT_FALSE(Policy::isBrowser("com.google.Chromecast"));
  EXPECT_FALSE(Policy::isBrowser(""));
  EXPECT_FALSE(Policy::isBrowser(editor));
}

TEST(ActivityBrowserContentPolicy, PlacesANodeInsideThePageOnlyBelowAWebAreaWithinItsWindow) {
  using Role = ActivityRole;
  using Roles = std::vector<Role>;
  EXPECT_TRUE(Policy::isInsideWebContent(Roles{Role::staticText, Role::group, Role::webArea, Role::window}));
  EXPECT_FALSE(Policy::isInsideWebContent(Roles{Role::staticText, Role::toolbar, Role::webArea, Role::window}));
  EXPECT_FALSE(Policy::isInsideWebContent(Roles{Role::staticText, Role::webArea}));
  Roles deep(24, Role::group);
  deep[0] = Role::webArea;
  deep.push_back(Role::window);  // the 25th ancestor is not looked at
  EXPECT_FALSE(Policy::isInsideWebContent(deep));
  deep.erase(deep.begin() + 1);
  EXPECT_TRUE(Policy::isInsideWebContent(deep));
}

TEST(ActivityBrowserContentPolicy, CallsOnlyTheBrowsersOwnControlsChrome) {
  using Role = ActivityRole;
  EXPECT_TRUE(Policy::isBrowserChrome(chrome, Role::textField, false));
  EXPECT_FALSE(Policy::isBrowserChrome(chrome, Role::textField, true));
  EXPECT_FALSE(Policy::isBrowserChrome(chrome, Role::webArea, false));
  EXPECT_FALSE(Policy::isBrowserChrome(chrome, Role::button, false));
  EXPECT_FALSE(Policy::isBrowserChrome(editor, Role::textField, false));
}

TEST(ActivityBrowserContentPolicy, RecognisesInterfaceLines) {
  struct Case {
    const char* line;
    bool interface;
  };
  const Case cases[] = {
      {"  search or enter address  ", true},
      {"Search or enter address for the report", false},
      {"docs.example.com/guide - Location from history, press Tab then Enter to remove suggestion.", true},
      {"Guide - Location from history, press Tab then Enter to remove suggestion.", false},
      {"\"Reject Non-Essential Cookies\" to use only essential cookies.", true},
      {"Reject Non Essential Cookies to use only essential cookies", true},
      {"Click Reject Non-Essential Cookies to use only essential cookies.", false},
      {"The quarterly figures are ready.", false},
  };
  for (const auto& c : cases) EXPECT_EQ(Policy::isInterfaceLine(c.line, chrome), c.interface) << c.line;
  EXPECT_FALSE(Policy::isInterfaceLine("Search or enter address", editor));
}

TEST(ActivityBrowserContentPolicy, RemovesInterfaceLinesAndKeepsTheRest) {
  const std::string text = "First line\r\nSearch Google or type a URL\n\nLast line";
  EXPECT_EQ(Policy::removingInterfaceLines(text, chrome), "First line\r\n\nLast line");
  EXPECT_EQ(Policy::removingInterfaceLines(text, editor), text);
  EXPECT_EQ(Policy::removingInterfaceLines("Search Google or type a URL", chrome), "");
}

}  // namespace
}  // namespace tessaryn
