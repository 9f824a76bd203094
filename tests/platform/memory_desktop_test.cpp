// The in-memory desktop answers like the real one, for the tests of what reads the desktop.

#include "support/desktop/memory_desktop.hpp"
#include "support/desktop/visible_range.hpp"
#include "support/present.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace tessaryn::testing {
namespace {

using desktop::Role;

class MemoryDesktopTest : public ::testing::Test {
 protected:
  MemoryDesktopTest() {
    app_ = desktop_.addApplication(42, "org.example.Notes", "Notes");
    window_ = desktop_.add(app_, {.role = Role::window, .title = "Notes", .frame = desktop::Rect{0, 0, 800, 600}});
    text_ = desktop_.add(
        window_,
        {.role = Role::staticText, .value = "smile \xF0\x9F\x98\x80 here", .frame = desktop::Rect{10, 10, 200, 20}});
    desktop_.setFrontApplication(42);
    desktop_.setFocusedWindow(app_, window_);
  }

  MemoryDesktop desktop_;
  desktop::Element app_;
  desktop::Element window_;
  desktop::Element text_;
};

TEST_F(MemoryDesktopTest, AnswersTheWorkspaceAsBuilt) {
  EXPECT_EQ(desktop_.frontApplication(), (desktop::FrontApplication{"org.example.Notes", "Notes", 42}));
  EXPECT_EQ(desktop_.application(42), app_);
  EXPECT_FALSE(desktop_.application(7));
  EXPECT_EQ(desktop_.focusedWindow(app_), window_);
  EXPECT_EQ(desktop_.mainWindow(app_), window_);
  EXPECT_EQ(desktop_.parent(text_), window_);

  desktop_.setTrusted(false);
  desktop_.setGrantsTrustOnRequest(false);
  EXPECT_FALSE(desktop_.requestTrust());
  desktop_.setGrantsTrustOnRequest(true);
  EXPECT_TRUE(desktop_.requestTrust());
  EXPECT_EQ(desktop_.trustRequests(), 2);
}

TEST_F(MemoryDesktopTest, CountsTextInUtf16Units) {
  EXPECT_EQ(visibleRangeOf(desktop_, text_, {0, 0, 800, 600}), (desktop::TextRange{0, 13}));
  EXPECT_FALSE(visibleRangeOf(desktop_, text_, {0, 0, 100, 600})) << "partly visible, with no range given";
  EXPECT_EQ(desktop_.stringForRange(text_, {6, 2}), "\xF0\x9F\x98\x80");
  EXPECT_FALSE(desktop_.stringForRange(text_, {6, 1})) << "half of a surrogate pair";
  EXPECT_FALSE(desktop_.stringForRange(text_, {12, 2})) << "past the end";
  desktop_.element(text_).visibleRange = desktop::TextRange{9, 4};
  EXPECT_EQ(visibleRangeOf(desktop_, text_, {0, 0, 100, 600}), (desktop::TextRange{9, 4}));
}

TEST_F(MemoryDesktopTest, ReadsChildrenInPagesAndFailsWhereTold) {
  const auto list = desktop_.add(window_, {.role = Role::list});
  for (int index = 0; index < 130; ++index) desktop_.add(list, {.role = Role::staticText});
  EXPECT_EQ(testing::present(desktop_.children(list, 0, 64)).size(), 64U);
  EXPECT_EQ(testing::present(desktop_.children(list, 64, 64)).size(), 64U);
  EXPECT_EQ(testing::present(desktop_.children(list, 128, 64)).size(), 2U);
  EXPECT_EQ(desktop_.childReads(list), 3);

  desktop_.element(list).childrenUnreadable = true;
  EXPECT_FALSE(desktop_.children(list, 0, 64));

  desktop_.element(text_).unreadable = true;
  EXPECT_EQ(desktop_.inspect(text_).role, Role::none);
  EXPECT_EQ(desktop_.inspections(text_), 1);

  desktop_.remove(list);
  EXPECT_FALSE(desktop_.children(list, 0, 64));
  EXPECT_EQ(testing::present(desktop_.children(window_, 0, 64)).size(), 1U);
}

TEST_F(MemoryDesktopTest, ObserversGetTheirKindsAcrossThreadsAndStopOnRequest) {
  const desktop::NotificationKind kinds[] = {desktop::NotificationKind::titleChanged};
  const auto observer = desktop_.observe(app_, kinds, std::nullopt);
  desktop_.post({desktop::NotificationKind::focusChanged, text_});
  std::thread poster([&] { desktop_.post({desktop::NotificationKind::titleChanged, window_}); });
  EXPECT_EQ(observer->next(Deadline::after(30), {}),
            (desktop::Notification{desktop::NotificationKind::titleChanged, window_}));
  poster.join();

  std::stop_source stop;
  std::thread stopper([&] { stop.request_stop(); });
  EXPECT_FALSE(observer->next(Deadline::after(30), stop.get_token()));
  stopper.join();
  EXPECT_FALSE(observer->next(Deadline::after(0), {}));
}

}  // namespace
}  // namespace tessaryn::testing
