#include "tessaryn/capture/window_context.hpp"

#include <gtest/gtest.h>

#include "capture/counting_desktop.hpp"
#include "capture/memory_windows.hpp"
#include "tessaryn/foundation/core/case_name.hpp"

namespace tessaryn {
namespace {

using desktop::Rect;
using desktop::Role;
using testing::CountingDesktop;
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
      // Its page goes with it, and is found retitled first.
      {[](ReadWindow& w) { w.desktop.remove(w.window); }, Reason::windowIdentity},
      // Without a document whose title goes with it, a window removed is one the application no
      // longer has.
      {[](ReadWindow& w) {
         w.context.documentTitles.clear();
         w.desktop.remove(w.window);
       },
       Reason::windowUnavailable},
      {[](ReadWindow& w) {
         const auto other = w.desktop.add(w.application, {.role = Role::window, .frame = testing::windowFrame});
         w.desktop.setFocusedWindow(w.application, other);
       },
       Reason::windowIdentity},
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

TEST(ActivityWindowContext, NeedsToKnowTheApplicationInFront) {
  ReadWindow read;
  CountingDesktop unnamed(read.desktop);
  // The process in front is still the window's, and no identifier is known for it.
  unnamed.changeFront = [front = read.front()](const std::optional<desktop::FrontApplication>&) {
    auto answer = front;
    answer.bundleIdentifier.reset();
    return std::optional(answer);
  };
  EXPECT_EQ(read.context.validateCurrent(unnamed, false), Reason::windowUnavailable);
}

TEST(ActivityWindowContext, InABrowserNeedsTheFocusInThePageUnlessTold) {
  MemoryApplication browser("chromium");
  browser.preferences.allowedAppIDs = {"org.chromium.Chromium"};
  const auto toolbar = browser.desktop.add(browser.window, {.role = Role::toolbar, .frame = Rect{0, 0, 1000, 60}});
  const auto addressBar = browser.desktop.add(
      toolbar,
      {.role = Role::textField, .value = "https://example.com/a", .editable = true, .frame = Rect{100, 10, 800, 40}});
  const auto page = browser.desktop.add(
      browser.window,
      {.role = Role::webArea, .title = "Page", .url = "https://example.com/a", .frame = Rect{0, 60, 1000, 740}});
  const auto paragraph = browser.label(page, testing::firstSentence, {10, 70, 900, 20});
  browser.desktop.setFocusedElement(browser.application, paragraph);
  const auto context = present(browser.read().window);
  EXPECT_EQ(context.validateCurrent(browser.desktop, false), std::nullopt);

  const std::pair<const char*, std::optional<desktop::Element>> outside[] = {{"address bar", addressBar},
                                                                             {"no focus", std::nullopt}};
  for (const auto& [what, focus] : outside) {
    browser.desktop.setFocusedElement(browser.application, focus);
    EXPECT_EQ(context.validateCurrent(browser.desktop, false), Reason::browserFocus) << what;
    // Typed input is taken from the browser's own fields too.
    EXPECT_EQ(context.validateCurrent(browser.desktop, true), std::nullopt) << what;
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
