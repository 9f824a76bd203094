#include "tessaryn/library/setup/setup_screen.hpp"

#include <gtest/gtest.h>

#include "tessaryn/foundation/json/coding_error.hpp"
#include "tessaryn/foundation/json/tessaryn_json.hpp"

namespace tessaryn {
namespace {

TEST(SetupScreen, EveryLinkNamesItsScreen) {
  ASSERT_EQ(allSetupScreens.size(), 11U);
  for (const auto screen : allSetupScreens) {
    EXPECT_EQ(setupLink(screen), "tessaryn://setup/" + std::string(rawValue(screen)));
    EXPECT_EQ(setupScreenOfLink(setupLink(screen)), screen) << setupLink(screen);
    EXPECT_EQ(setupScreen(rawValue(screen)), screen);
  }
  EXPECT_EQ(setupScreenOfLink("tessaryn://setup/meeting-detection"), SetupScreen::meetingDetection);
  EXPECT_EQ(rawValue(SetupScreen::export_), "export");
}

TEST(SetupScreen, OnlyTheExactLinkFormNamesAScreen) {
  const char* notScreens[] = {
      "tessaryn://setup/meetingDetection",
      "tessaryn://setup/recording/",
      "tessaryn://setup/",
      "tessaryn://setup",
      "Tessaryn://setup/recording",
      "tessaryn://Setup/recording",
      "tessaryn://setup/chat%2Dsources",
      "tessaryn://setup:8080/recording",
      "tessaryn://ada@setup/recording",
      "tessaryn://setup/recording?",
      "tessaryn://setup/recording?tab=1",
      "tessaryn://setup/recording#",
      "https://setup/recording",
      "tessaryn://agents/recording",
      "not a link at all",
  };
  for (const auto* link : notScreens) EXPECT_EQ(setupScreenOfLink(link), std::nullopt) << link;
}

TEST(SetupScreen, IsCodedAsItsRawValue) {
  EXPECT_EQ(TessarynJSON::decode<SetupScreen>(R"("chat-sources")"), SetupScreen::chatSources);
  EXPECT_EQ(TessarynJSON::encode(SetupScreen::myWords), R"("my-words")");
  EXPECT_THROW(TessarynJSON::decode<SetupScreen>(R"("chatSources")"), json::DecodingError);
}

}  // namespace
}  // namespace tessaryn
