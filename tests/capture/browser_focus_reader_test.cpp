// The reader against the two browsers where the focus lies inside a page but out of the way of the
// usual walk: on a button of a dialog that the page opened, and on a link inside an element that
// the browser does not mark showing. Every case starts a browser of its own on a page that moves
// the focus as it loads. Once the window's title says the page is ready and another desktop
// connection sees the focus land, which asks nothing of the reader, the reader reads once.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "support/desktop/browser_suite.hpp"
#include "support/desktop/browsers.hpp"
#include "support/desktop/launched_application.hpp"
#include "support/desktop/live_desktop.hpp"
#include "support/desktop/loopback_page_server.hpp"
#include "support/present.hpp"
#include "support/temporary_folder.hpp"
#include "tessaryn/capture/text_reader.hpp"
#include "tessaryn/foundation/core/case_name.hpp"
#include "tessaryn/foundation/json/activity_wire.hpp"
#include "tessaryn/platform/desktop/linux/atspi_desktop.hpp"

namespace tessaryn::testing {
namespace {

using Reason = ActivityCaptureReason;
using Clock = std::chrono::steady_clock;

// How long after the focus lands a user waits at most for the page to be read.
constexpr double firstCaptureSeconds = 5;

constexpr const char* pageTitle = "Focus page";
constexpr const char* besideText =
    "Words of the page beside the dialog, a paragraph long enough to count as body text of the page.";
constexpr const char* dialogText =
    "Words inside the dialog, a sentence long enough to count as body text when the dialog alone is read.";
constexpr const char* secret = "hunter2";

std::string pageBeside() { return std::string("<main><h1>Heading beside</h1><p>") + besideText + "</p></main>\n"; }

// A dialog with its text, a password the user typed earlier, and the button that takes the focus.
std::string dialogContent() {
  return std::string("<p>") + dialogText + "</p><input type=\"password\" value=\"" + secret +
         "\"><button id=\"target\">Dialog button</button>";
}

std::string withScript(const std::string& markup, const std::string& onLoad) {
  return markup + "<script>addEventListener('load', () => { " + onLoad + " });</script>";
}

// How a page puts the focus out of the way, what the reader must then give, and where the browser
// is sent: a fragment of the address may move the focus too.
struct FocusCase {
  const char* name;
  std::string body;
  const char* fragment;
  /// The name of the element that takes the focus.
  const char* focusName;
  /// The texts the browser exposes: a modal dialog makes the page beside it inert.
  std::vector<std::string> pieces;
};

// As an API reference marks its headings: a `#` link inside a span that lies over the heading's
// corner. Both are placed out of the flow, so the span has no area and Firefox does not mark it
// showing, while the link shows.
std::string headingLinkPage() {
  return R"(<style>h3 { position: relative } h3 span { position: absolute; display: block; top: 0; right: 0 }
span > .mark { position: absolute; top: 0; right: 0 }</style>
<main><p>Opening paragraph before the heading, long enough to count as body text of the page.</p>
<h3>Promise example<span><a class="mark" href="#promise-example" id="promise-example">#</a></span></h3>
<p>Paragraph after the heading, which the link of the address puts the focus beside.</p></main>)";
}

std::vector<FocusCase> focusCases() {
  return {
      {"a modal dialog",
       withScript(pageBeside() + "<dialog id=\"dialog\">" + dialogContent() + "</dialog>",
                  "document.getElementById('dialog').showModal(); document.getElementById('target').focus();"),
       "",
       "Dialog button",
       {dialogText}},
      {"a dialog opened with show()",
       withScript(pageBeside() + "<dialog id=\"dialog\">" + dialogContent() + "</dialog>",
                  "document.getElementById('dialog').show(); document.getElementById('target').focus();"),
       "",
       "Dialog button",
       {"Heading beside", besideText, dialogText}},
      {"a div with the role dialog",
       withScript(pageBeside() + "<div role=\"dialog\" aria-label=\"Settings\">" + dialogContent() + "</div>",
                  "document.getElementById('target').focus();"),
       "",
       "Dialog button",
       {"Heading beside", besideText, dialogText}},
      {"a div with the role alertdialog",
       withScript(pageBeside() + "<div role=\"alertdialog\" aria-label=\"Warning\">" + dialogContent() + "</div>",
                  "document.getElementById('target').focus();"),
       "",
       "Dialog button",
       {"Heading beside", besideText, dialogText}},
      {"a heading's link inside a span without area",
       headingLinkPage(),
       "#promise-example",
       "#",
       {"Opening paragraph before the heading", "Promise example", "Paragraph after the heading"}},
  };
}

std::string joinedBlocks(const ActivityObservation& observation) {
  std::string text;
  if (!observation.textEvidence) return text;
  for (const auto& block : observation.textEvidence->blocks) text += block.text + "\n";
  return text;
}

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A browser of its own on one page, with two connections to the desktop: one that watches for the
// focus to land, and the reader's, which asks nothing until the read.
class FocusedBrowser {
 public:
  FocusedBrowser(const Browser& browser, const std::string& body, const std::string& fragment)
      : server_(pageTitledWhenReady(pageTitle, body)) {
    application_ = std::make_unique<LaunchedApplication>(browser.command(folder_, server_.url() + fragment),
                                                         folder_ / "browser.log");
    if (!waitForFrontWindow(watcher_, application_->pid(), pageTitle)) return;
    shown_ = Clock::now();
    front_ = reader_.frontApplication();
    if (front_ && front_->bundleIdentifier) preferences_.allowedAppIDs = {*front_->bundleIdentifier};
    application = watcher_.application(application_->pid());
  }

  bool ready() const { return front_ && front_->bundleIdentifier && application; }

  // Waits until the watcher sees the element of that name take the focus.
  bool waitForFocusOn(const std::string& name) {
    const auto landed = waitUntil([&] {
      const auto window = watcher_.focusedWindow(present(application));
      if (!window) return false;
      for (const auto& walked : walkTree(watcher_, *window)) {
        if (walked.info.focused && walked.title == name) return true;
      }
      return false;
    });
    focusSeen_ = Clock::now();
    return landed;
  }

  ActivityReadResult read() { return ActivityTextReader::read(reader_, present(front_), preferences_); }

  desktop::Desktop& watcher() { return watcher_; }
  Clock::time_point shown() const { return shown_; }
  Clock::time_point focusSeen() const { return focusSeen_; }

  std::optional<desktop::Element> application;

 private:
  TemporaryFolder folder_{"browser"};
  desktop::AtspiDesktop watcher_;
  desktop::AtspiDesktop reader_;
  LoopbackPageServer server_;
  std::unique_ptr<LaunchedApplication> application_;
  std::optional<desktop::FrontApplication> front_;
  ActivityPreferences preferences_;
  Clock::time_point shown_;
  Clock::time_point focusSeen_;
};

template <typename Kind>
class BrowserFocusReader : public ::testing::Test {};

TYPED_TEST_SUITE(BrowserFocusReader, BrowserKinds, BrowserName);

// The focus in a page's dialog, or on a link that the walk down through what shows cannot reach,
// is in the page: the first read gives the dialog's text and the page's beside it, and never the
// password in the dialog. Moved to the address bar, the focus is the browser's own again.
TYPED_TEST(BrowserFocusReader, AFocusInsideThePageOutOfTheWayIsReadAtOnce) {
  for (const auto& focusCase : focusCases()) {
    SCOPED_TRACE(focusCase.name);
    FocusedBrowser browser(TypeParam::get(), focusCase.body, focusCase.fragment);
    ASSERT_TRUE(browser.ready()) << TypeParam::get().label << " did not show the page";
    ASSERT_TRUE(browser.waitForFocusOn(focusCase.focusName)) << "the focus never landed";

    const auto result = browser.read();
    const double afterFocus = secondsSince(browser.focusSeen());
    std::printf("[ timing ] %s, %s: first read %s %.2f s after the focus was seen, %.2f s after the title\n",
                TypeParam::get().label, focusCase.name, std::string(caseName(result.reason)).c_str(), afterFocus,
                secondsSince(browser.shown()));
    ASSERT_TRUE(result.observation) << caseName(result.reason);
    const auto& observation = present(result.observation);
    const std::string text = joinedBlocks(observation);
    EXPECT_TRUE(result.reason == Reason::capturing || result.reason == Reason::visibleTextUnavailable)
        << caseName(result.reason) << " with:\n"
        << text;
    for (const auto& piece : focusCase.pieces)
      EXPECT_NE(text.find(piece), std::string::npos) << piece << " in:\n" << text;
    EXPECT_LE(afterFocus, firstCaptureSeconds);
    EXPECT_EQ(ActivityWire::encode(observation).find(secret), std::string::npos);
    EXPECT_EQ(text.find("127.0.0.1"), std::string::npos) << "the address bar is not page text:\n" << text;

    auto& watcher = browser.watcher();
    const auto inPage = watcher.focusedElement(present(browser.application));
    ASSERT_EQ(runCommand({"xdotool", "key", "ctrl+l"}), 0);
    ASSERT_TRUE(waitUntil([&] {
      const auto focused = watcher.focusedElement(present(browser.application));
      return focused && focused != inPage;
    }));
    const auto inInterface = browser.read();
    EXPECT_EQ(inInterface.reason, Reason::browserInterface) << caseName(inInterface.reason);
    EXPECT_FALSE(inInterface.window);
  }
}

// The browser's own dialog, as the one a page's alert opens, stays the browser's interface: it lies
// outside the page, whatever the page wrote in it.
TYPED_TEST(BrowserFocusReader, TheBrowsersOwnDialogStaysItsInterface) {
  const std::string body = withScript(pageBeside(), "setTimeout(() => alert('Words of the alert'), 500);");
  FocusedBrowser browser(TypeParam::get(), body, "");
  ASSERT_TRUE(browser.ready()) << TypeParam::get().label << " did not show the page";
  ASSERT_TRUE(browser.waitForFocusOn("OK")) << "the alert never took the focus";
  const auto result = browser.read();
  EXPECT_EQ(result.reason, Reason::browserInterface) << caseName(result.reason);
  EXPECT_EQ(present(result.observation).text, "");
  EXPECT_FALSE(result.window);
}

// A password field of a page's dialog that takes the focus keeps the window out, as anywhere else.
TYPED_TEST(BrowserFocusReader, APasswordFocusedInAPageDialogKeepsTheWindowOut) {
  const std::string body = withScript(
      pageBeside() + "<dialog id=\"dialog\"><p>" + dialogText + "</p><input id=\"secret\" type=\"password\" value=\"" +
          secret + "\" aria-label=\"Passphrase\"></dialog>",
      "document.getElementById('dialog').showModal(); document.getElementById('secret').focus();");
  FocusedBrowser browser(TypeParam::get(), body, "");
  ASSERT_TRUE(browser.ready()) << TypeParam::get().label << " did not show the page";
  ASSERT_TRUE(browser.waitForFocusOn("Passphrase")) << "the focus never landed";
  const auto result = browser.read();
  EXPECT_EQ(result.reason, Reason::secureInput) << caseName(result.reason);
  EXPECT_FALSE(result.observation);
  EXPECT_FALSE(result.window);
}

}  // namespace
}  // namespace tessaryn::testing
