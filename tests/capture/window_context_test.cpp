#include "tessaryn/capture/window_context.hpp"

#include <gtest/gtest.h>

#include "capture/memory_windows.hpp"
#include "tessaryn/foundation/core/case_name.hpp"

namespace tessaryn {
namespace {

using desktop::Rect;
using desktop::Role;
using testing::MemoryApplication;
using testing::present;
using Reason = ActivityOCRAttempt::Reason;

struct ReadWindow : MemoryApplication {
  ReadWindow() {
    desktop.element(window).title = std::string(210, 'a');
    page = desktop.add(
        window,
        {.role = Role::webArea, .title = "Page", .url = "https://example.com/a", .frame = Rect{0, 0, 1000, 800}});
    label(page, testing::firstSentence, {10, 10, 900, 20});
    context = present(read().window);
  }

  desktop::Element page;
  ActivityWindowContext context;
};

TEST(ActivityWindowContext, MatchesTheWindowUntilItChanges) {
  {
    ReadWindow read;
    EXPECT_EQ(read.context.validateCurrent(read.desktop, false), std::nullopt);
    read.desktop.element(read.window).title = std::string(200, 'a') + "changed beyond what was kept";
    EXPECT_EQ(read.context.validateCurrent(read.desktop, false), std::nullopt);
    read.desktop.element(read.window).title = "Another title";
    EXPECT_EQ(read.context.validateCurrent(read.desktop, false), Reason::windowTitle);
  }
  const std::pair<std::function<void(ReadWindow&)>, Reason> changes[] = {
      {[](ReadWindow& w) { w.desktop.element(w.page).title = "Other page"; }, Reason::windowIdentity},
      {[](ReadWindow& w) { w.desktop.setTrusted(false); }, Reason::accessibility},
      {[](ReadWindow& w) { w.desktop.setFrontApplication(std::nullopt); }, Reason::foreground},
      {[](ReadWindow& w) { w.desktop.remove(w.window); }, Reason::windowIdentity},
      {[](ReadWindow& w) { w.desktop.element(w.window).frame = Rect{1, 0, 1000, 800}; }, Reason::windowBounds},
      {[](ReadWindow& w) {
         const auto field = w.desktop.add(w.window, {.role = Role::secureTextField, .frame = Rect{0, 0, 9, 9}});
         w.desktop.setFocusedElement(w.application, field);
       },
       Reason::protectedFocus},
      {[](ReadWindow& w) { w.desktop.element(w.window).protectedContent = true; }, Reason::protectedFocus},
      {[](ReadWindow& w) { w.desktop.element(w.page).url = "https://example.com/b"; }, Reason::sourceLocationChanged},
      {[](ReadWindow& w) { w.desktop.element(w.page).hidden = true; }, Reason::sourceLocationChanged},
  };
  for (const auto& [change, reason] : changes) {
    ReadWindow read;
    change(read);
    EXPECT_EQ(read.context.validateCurrent(read.desktop, false), reason) << caseName(reason);
  }
}

TEST(ActivityWindowContext, NamesTheWindowWithinThisProcess) {
  ReadWindow read;
  const std::string key = read.context.identityKey();
  EXPECT_TRUE(key.starts_with("4242:")) << key;
  EXPECT_EQ(key, ReadWindow().context.identityKey()) << "the same window and title give the same key";
  ActivityWindowContext untitled = read.context;
  untitled.title.reset();
  EXPECT_TRUE(untitled.identityKey().ends_with(":0"));
  untitled.title = "Other";
  EXPECT_NE(untitled.identityKey(), key);
}

}  // namespace
}  // namespace tessaryn
