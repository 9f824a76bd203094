// The reader against the two browsers, each showing a page that the test serves on the loopback
// address.

#include <gtest/gtest.h>

#include <memory>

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
using Region = ActivityContentRegion;

constexpr const char* page = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>Reader page</title></head>
<body>
<nav><a href="#one">First link</a> <a href="#two">Second link</a></nav>
<main>
<h1>Main heading of the page</h1>
<p>The first paragraph has <a href="#x">a linked phrase</a> inside and an emoji &#x1F600; after it.</p>
<ul><li>List item one</li><li>List item two</li></ul>
<table><tr><td>Cell alpha</td><td>Cell <b>beta</b></td></tr></table>
<p>The second paragraph is long enough to count as body text for the capture of the page.</p>
<input type="text" value="typed value">
<input type="password" value="hunter2">
<textarea>area draft</textarea>
<div contenteditable="true">editable words</div>
<p hidden>hidden attribute words</p>
<p style="display:none">display none words</p>
<div style="visibility:hidden">invisible words</div>
<p style="position:absolute; left:-10000px">offscreen words</p>
<p>The last paragraph closes the page with a sentence of its own, after the form.</p>
</main>
</body></html>
)";

// The pieces of the page's text, in the order the page shows them.
const std::vector<std::string> pagePieces = {
    "First link",
    "Second link",
    "Main heading of the page",
    "The first paragraph has",
    "a linked phrase",
    "inside and an emoji \xF0\x9F\x98\x80",
    "List item one",
    "List item two",
    "Cell alpha",
    "beta",
    "The second paragraph is long enough",
    "The last paragraph closes the page",
};

// What must appear nowhere: what the user typed, secrets, and what the page does not show.
const std::vector<std::string> neverRead = {
    "typed value",        "hunter2",         "area draft",      "editable words", "hidden attribute",
    "display none words", "invisible words", "offscreen words",
};

std::string joinedBlocks(const ActivityObservation& observation) {
  std::string text;
  if (!observation.textEvidence) return text;
  for (const auto& block : observation.textEvidence->blocks) text += block.text + "\n";
  return text;
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

const ActivityTextBlock* blockWith(const ActivityObservation& observation, const std::string& part) {
  for (const auto& block : present(observation.textEvidence).blocks) {
    if (block.text.find(part) != std::string::npos) return &block;
  }
  return nullptr;
}

// One browser showing the page, shared by the tests of its suite: browsers start slowly.
class BrowserSession {
 public:
  explicit BrowserSession(const Browser& browser) : server_(page) {
    application_ =
        std::make_unique<LaunchedApplication>(browser.command(folder_, server_.url()), folder_ / "browser.log");
    ready_ = waitUntil([&] {
      front_ = desktop_.frontApplication();
      if (!front_ || front_->pid != application_->pid() || !front_->bundleIdentifier) return false;
      preferences_.allowedAppIDs = {*front_->bundleIdentifier};
      const auto result = read();
      return result.observation && result.observation->text.find("The last paragraph") != std::string::npos;
    });
  }

  ActivityReadResult read() { return ActivityTextReader::read(desktop_, present(front_), preferences_); }

  bool ready() const { return ready_; }
  std::string url() const { return server_.url(); }

 private:
  TemporaryFolder folder_{"browser"};
  desktop::AtspiDesktop desktop_;
  LoopbackPageServer server_;
  std::unique_ptr<LaunchedApplication> application_;
  std::optional<desktop::FrontApplication> front_;
  ActivityPreferences preferences_;
  bool ready_ = false;
};

template <typename Kind>
class BrowserReader : public SharedBrowserSession<BrowserSession, Kind> {};

TYPED_TEST_SUITE(BrowserReader, BrowserKinds, BrowserName);

TYPED_TEST(BrowserReader, ReadsEachPieceOfThePageOnceInOrder) {
  const auto result = this->session_->read();
  const auto& observation = present(result.observation);
  const std::string text = joinedBlocks(observation);
  std::size_t after = 0;
  for (const auto& piece : pagePieces) {
    EXPECT_EQ(occurrences(text, piece), 1U) << piece << " in:\n" << text;
    const auto at = text.find(piece);
    EXPECT_TRUE(at != std::string::npos && at >= after) << piece << " out of order in:\n" << text;
    if (at != std::string::npos) after = at;
  }
  EXPECT_EQ(observation.captureMethod, ActivityCaptureMethod::accessibility);
  EXPECT_EQ(observation.windowTitle.find("Reader page"), 0U) << observation.windowTitle;
}

TYPED_TEST(BrowserReader, KnowsTheRegionsAndThePageAddress) {
  const auto result = this->session_->read();
  const auto& observation = present(result.observation);
  const auto* link = blockWith(observation, "First link");
  const auto* heading = blockWith(observation, "Main heading");
  ASSERT_TRUE(link && heading);
  EXPECT_EQ(link->region, Region::navigation);
  EXPECT_EQ(heading->region, Region::main);
  EXPECT_EQ(present(heading->documentContext).locator, this->session_->url());
  EXPECT_EQ(present(heading->documentContext).title, "Reader page");
  const auto& references = present(observation.sourceReferences);
  ASSERT_EQ(references.size(), 1U);
  EXPECT_EQ(references[0].locator, this->session_->url());
  EXPECT_EQ(references[0].kind, ActivitySourceReference::Kind::web);
  const auto& window = present(result.window);
  EXPECT_EQ(window.contentRegion, "AXWebArea");
  ASSERT_FALSE(window.sourceLocations.empty());
  EXPECT_EQ(window.sourceLocations[0].locator, this->session_->url());
}

TYPED_TEST(BrowserReader, ReadsNothingTypedOrHidden) {
  const auto result = this->session_->read();
  const std::string output =
      ActivityWire::encode(present(result.observation)) + present(result.window).title.value_or("");
  for (const auto& secret : neverRead) EXPECT_EQ(output.find(secret), std::string::npos) << secret;
}

// Last of the suite: it moves the focus out of the page.
TYPED_TEST(BrowserReader, FocusInTheAddressBarIsTheBrowsersInterface) {
  ASSERT_EQ(runCommand({"xdotool", "key", "ctrl+l"}), 0);
  ActivityReadResult result;
  EXPECT_TRUE(waitUntil([&] { return (result = this->session_->read()).reason == Reason::browserInterface; }))
      << caseName(result.reason);
  EXPECT_EQ(present(result.observation).text, "");
  EXPECT_FALSE(result.window);
}

}  // namespace
}  // namespace tessaryn::testing
