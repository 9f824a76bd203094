// The reader against the two browsers, each showing a page that the test serves on the loopback
// address. Every test starts a browser of its own, waits until the window's title says the page is
// ready (which asks nothing of the page), and reads it as the recorder does: once, and once more at
// the next tick only when the first read found no text at all. What the tests check is that read.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

#include "capture/memory_windows.hpp"
#include "support/desktop/browser_suite.hpp"
#include "support/desktop/browsers.hpp"
#include "support/desktop/launched_application.hpp"
#include "support/desktop/live_desktop.hpp"
#include "support/desktop/loopback_page_server.hpp"
#include "support/present.hpp"
#include "support/temporary_folder.hpp"
#include "tessaryn/capture/recorder_cadence.hpp"
#include "tessaryn/capture/text_reader.hpp"
#include "tessaryn/foundation/core/case_name.hpp"
#include "tessaryn/foundation/json/activity_wire.hpp"
#include "tessaryn/platform/desktop/linux/atspi_desktop.hpp"

namespace tessaryn::testing {
namespace {

using Reason = ActivityCaptureReason;
using Region = ActivityContentRegion;

// An emoji, a letter with a combining accent, Chinese, and a U+FEFF of the page's own.
constexpr const char* mixedText =
    "an emoji \xF0\x9F\x98\x80 then e\xCC\x81t\xC3\xA9 and \xE4\xB8\xAD\xE6\x96\x87 "
    "with a mark\xEF\xBB\xBF inside";
constexpr const char* mixedHtml =
    "an emoji &#x1F600; then e&#x301;t&#xE9; and &#x4E2D;&#x6587; "
    "with a mark&#xFEFF; inside";

constexpr double recorderMinuteSeconds = 60;
constexpr int mainColumnParagraphs = 40;
constexpr int tableRows = 50;
constexpr int scrolledLines = 80;
constexpr int areaLines = 120;

std::string mainColumnPage() {
  std::string body = R"(<header><p>Banner of the site</p></header>
<nav><a href="#one">First link</a> <a href="#two">Second link</a></nav>
<main>
<h1>Main heading of the page</h1>
<p>The first paragraph has <a href="#x">a linked phrase</a> inside and )" +
                     std::string(mixedHtml) + R"(.</p>
<ul><li>List item one</li><li>List item two</li></ul>
<table><tr><td>Cell alpha</td><td>Cell <b>beta</b></td></tr></table>
<input type="text" value="typed value">
<input type="password" value="hunter2">
<textarea>area draft</textarea>
<div contenteditable="true">editable words</div>
<p hidden>hidden attribute words</p>
<p style="display:none">display none words</p>
<div style="visibility:hidden">invisible words</div>
<p style="position:absolute; left:-10000px">offscreen words</p>
)";
  for (int index = 1; index <= mainColumnParagraphs; ++index) {
    body += "<p>Column paragraph " + std::to_string(index) +
            " is long enough to count as body text for the capture of the page.</p>\n";
  }
  return pageTitledWhenReady("Reader page", body + "</main>");
}

std::string tablePage() {
  std::string body = "<main><h1>Fifty rows</h1><table>";
  for (int row = 1; row <= tableRows; ++row) {
    const auto number = std::to_string(row);
    body += "<tr style=\"height: 40px\"><td>Row ";
    body += number;
    body += " name</td><td>Row ";
    body += number;
    body += " value</td></tr>";
  }
  return pageTitledWhenReady("Table page", body + "</table></main>");
}

std::string scrolledPage() {
  std::string body = "<main>";
  for (int line = 1; line <= scrolledLines; ++line) {
    body += "<p style=\"margin: 0; height: 40px\">Line " + std::to_string(line) + " of the scrolled page.</p>";
  }
  return pageTitledWhenReady("Scrolled page", body + "</main>", 0.5);
}

// The lines of a text area, some of them short or empty.
std::string areaLine(int line) {
  if (line % 7 == 0) return "";
  if (line % 5 == 0) return "Short " + std::to_string(line) + " ends.";
  return "Area line " + std::to_string(line) + " ends.";
}

// A read-only text area of many lines, scrolled inside its frame to its middle. Its padding and the
// ends of its short lines hold no character.
std::string scrolledAreaPage() {
  std::string lines;
  for (int line = 1; line <= areaLines; ++line) lines += areaLine(line) + "\n";
  const std::string body =
      "<main><h1>Notes in an area</h1>\n<textarea id=\"notes\" readonly rows=\"12\" cols=\"60\" "
      "style=\"padding: 12px; font: 16px monospace\">" +
      lines +
      "</textarea></main>\n<script>addEventListener('load', () => {\n"
      "  const notes = document.getElementById('notes');\n"
      "  notes.scrollTop = (notes.scrollHeight - notes.clientHeight) / 2;\n"
      "});</script>";
  return pageTitledWhenReady("Area page", body);
}

// Text that the page draws, hides, clips or covers, beside a fixed sidebar, with code around links
// as an API reference writes its declarations. Everything but the text at the start of the body
// lies right of the sidebar.
std::string drawnAndHiddenPage() {
  const std::string body = R"page(Coveredstartwordsthatrunlonglonglong tail
<style>main p, main pre { margin: 4px 0 } svg { display: block }</style>
<main style="margin-left: 230px">
<p>Opening paragraph of the page.</p>
<pre><code>pub struct Alpha&lt;T, A = <a href="#g">Global</a>&gt; <span>spanword</span> <a href="#o">Other</a></code></pre>
<p>Calling <code>fn gamma() -&gt; <a href="#o">Output</a></code> returns</p>
<div style="height: 1.2em; overflow: hidden">clipped line one<br>clipped line two<br>clipped line three</div>
<p style="opacity: 0">transparent words</p>
<p>Middle paragraph of the page.</p>
<div style="position: absolute; width: 1px; height: 1px; overflow: hidden; clip: rect(0, 0, 0, 0)">screen reader words</div>
<svg width="300" height="50"><text x="10" y="20">drawn word one</text><text x="10" y="42">drawn word two</text></svg>
<svg role="group" width="300" height="30"><text x="10" y="20">grouped drawing</text></svg>
<svg width="300" height="30"><a href="#s"><text x="10" y="20">linked drawing</text></a></svg>
<div style="position: relative"><p>Paragraph under the box.</p>
<div style="position: absolute; left: 0; top: 0; width: 600px; height: 100%; background: #eee">Opaque box words</div></div>
<p>Closing paragraph of the page.</p>
</main>
<div style="position: fixed; left: 0; top: 0; width: 200px; height: 100%; background: #ccd; padding-top: 200px">Sidebar words</div>
)page";
  return pageTitledWhenReady("Drawn page", body);
}

// What a user sees of that page, in its order.
const std::vector<std::string> drawnPieces = {
    "Opening paragraph of the page.",
    "pub struct Alpha<T, A =",
    "Global",
    "spanword",
    "Other",
    "Calling",
    "fn gamma() ->",
    "Output",
    "returns",
    "clipped line one",
    "Middle paragraph of the page.",
    "drawn word one",
    "drawn word two",
    "grouped drawing",
    "linked drawing",
    "Opaque box words",
    "Closing paragraph of the page.",
    "Sidebar words",
};

// What the page hides, and both browsers tell.
const std::vector<std::string> hiddenPieces = {
    "clipped line two",
    "clipped line three",
    "screen reader words",
};

// Two pages at one address, told apart by its query, each titled once it is laid out: the first
// with a fixed sidebar over the start of a text, the second plain, its text lying where the sidebar
// lay and a run of it, over three lines, directly before a link. The key "n" takes the tab from the first to the
// second.
std::string sidebarThenPlainPage() {
  return R"page(<!doctype html>
<html><head><meta charset="utf-8"><title>Loading</title></head>
<body>
<script>
const plain = location.search === '?plain';
document.body.insertAdjacentHTML('beforeend', plain ? `
<h1>Plain heading</h1>
<p>First plain paragraph of the second page.</p>
<p style="width: 180px">Words before the link that run on over three short lines<a href="#l">a link</a> and after it.</p>
<p>Last plain paragraph of the second page.</p>` : `
<p>Coveredstartwordsthatrunlonglonglong tail</p>
<main style="margin-left: 230px"><p>Paragraph beside the sidebar.</p></main>
<div style="position: fixed; left: 0; top: 0; width: 200px; height: 100%; background: #ccd; padding-top: 200px">Sidebar words</div>`);
addEventListener('keydown', (event) => { if (event.key === 'n') location.search = 'plain'; });
addEventListener('load', () => requestAnimationFrame(() => requestAnimationFrame(() => {
  document.title = plain ? 'Plain page' : 'Sidebar page';
})));
</script>
</body></html>
)page";
}

// What a user sees of the plain page, in its order.
const std::vector<std::string> plainPieces = {
    "Plain heading", "First plain paragraph of the second page.", "Words before", "a link",
    "and after it.", "Last plain paragraph of the second page.",
};

// A run of text that ends directly before a link, over three lines, under a transparent marker:
// the marker's box lies over the middle of the run, so its ends are looked at. Beside it, a fixed
// box covers the start of another paragraph.
std::string runBeforeLinkPage() {
  return pageTitledWhenReady("Link page", R"page(<div style="margin-left: 230px">
<p>Opening paragraph of the page.</p>
<p style="width: 180px; position: relative">Words before the link that run on over three short lines<a href="#l">a link</a> and after it.
<span role="img" aria-label="marker" style="position: absolute; left: 40px; top: 22px; width: 60px; height: 12px"></span></p>
<p>Closing paragraph of the page.</p>
</div>
<p>Coveredstartwordsthatrunlonglonglong tail</p>
<div style="position: fixed; left: 0; top: 0; width: 200px; height: 100%; background: #ccd; padding-top: 300px">Sidebar words</div>)page");
}

// What a user sees of that page, in its order.
const std::vector<std::string> runBeforeLinkPieces = {
    "Opening paragraph of the page.",
    "Words before the link that run on over three short lines",
    "a link",
    "and after it.",
    "Closing paragraph of the page.",
    "longlong tail",
    "Sidebar words",
};

// Text nested in elements that the browsers show as static nodes holding their children's marks:
// inline code inside emphasis, inline code around links, a label without a control, and, as
// DocBook writes its anchors, an anchor that the parser leaves open around everything after it.
std::string nestedPage() {
  return pageTitledWhenReady("Nested page", R"(<main>
<p>Opening words</p>
<pre>line alpha <em><code>FIRSTNAME</code></em> line beta</pre>
<p>Prose before <em><code>SECONDNAME</code></em> prose after.</p>
<pre><code>pub struct Alpha&lt;T, A = <a href="#g">Global</a>&gt; <span>spanword</span> <a href="#o">Other</a></code></pre>
<p>Calling <code>fn gamma() -&gt; <a href="#o">Output</a></code> returns</p>
<label>Orphan label</label>
<a id="x"/><h2>Anchored heading</h2>
<table><tr><td>cell one</td><td>cell two</td></tr></table>
<p>para one</p>
<p>para two</p>
</main>)");
}

// The pieces of the nested page, in the order it shows them.
const std::vector<std::string> nestedPieces = {
    "Opening words",    "line alpha", "FIRSTNAME",    "line beta",
    "Prose before",     "SECONDNAME", "prose after.", "pub struct Alpha<T, A =",
    "Global",           "spanword",   "Other",        "Calling",
    "fn gamma() ->",    "Output",     "returns",      "Orphan label",
    "Anchored heading", "cell one",   "cell two",     "para one",
    "para two",
};

// The pieces of the main column's text in the first screen, in the order the page shows them.
const std::vector<std::string> mainColumnPieces = {
    "Banner of the site",
    "First link",
    "Second link",
    "Main heading of the page",
    "The first paragraph has",
    "a linked phrase",
    std::string("inside and ") + mixedText + ".",
    "List item one",
    "List item two",
    "Cell alpha",
    "beta",
    "Column paragraph 1 is long enough",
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

// Expects each piece once in the text, each after the one before; says whether all were so.
bool expectOnceInOrder(const std::string& text, const std::vector<std::string>& pieces) {
  bool wholeInOrder = true;
  std::size_t after = 0;
  for (const auto& piece : pieces) {
    const auto found = occurrences(text, piece);
    const auto at = text.find(piece);
    EXPECT_EQ(found, 1U) << piece << " in:\n" << text;
    EXPECT_TRUE(at != std::string::npos && at >= after) << piece << " out of order in:\n" << text;
    wholeInOrder = wholeInOrder && found == 1 && at >= after;
    if (at != std::string::npos) after = at;
  }
  return wholeInOrder;
}

const ActivityTextBlock* blockWith(const ActivityObservation& observation, const std::string& part) {
  for (const auto& block : present(observation.textEvidence).blocks) {
    if (block.text.find(part) != std::string::npos) return &block;
  }
  return nullptr;
}

// The numbers `first` to `last` of the pieces "<prefix>N<suffix>" that the text holds: present only
// when the text holds one unbroken run of them, each once and in order.
std::optional<std::pair<int, int>> numberedRun(const std::string& text, const std::string& prefix,
                                               const std::string& suffix, int count) {
  std::optional<std::pair<int, int>> run;
  bool ended = false;
  std::size_t after = 0;
  for (int number = 1; number <= count; ++number) {
    std::string piece = prefix;
    piece += std::to_string(number);
    piece += suffix;
    const auto found = occurrences(text, piece);
    if (found == 0) {
      ended = run.has_value();
      continue;
    }
    const auto at = text.find(piece);
    if (ended || found > 1 || at < after) return std::nullopt;
    after = at;
    if (!run) run = std::pair{number, number};
    run->second = number;
  }
  return run;
}

// A browser of its own showing one page.
class FreshBrowser {
 public:
  FreshBrowser(const Browser& browser, std::string page, const std::string& title)
      : FreshBrowser(browser, std::move(page), "", title) {}
  // The page served in two parts, the second only once `releasePage` is called.
  FreshBrowser(const Browser& browser, std::string first, std::string rest, const std::string& title)
      : label_(browser.label), server_(std::move(first), std::move(rest)) {
    application_ =
        std::make_unique<LaunchedApplication>(browser.command(folder_, server_.url()), folder_ / "browser.log");
    ready_ = waitForFrontWindow(desktop_, application_->pid(), title);
    front_ = desktop_.frontApplication();
    if (front_ && front_->bundleIdentifier) preferences_.allowedAppIDs = {*front_->bundleIdentifier};
  }

  bool ready() const { return ready_ && front_ && front_->bundleIdentifier; }
  std::string url() const { return server_.url(); }
  int pid() const { return application_->pid(); }
  void releasePage() { server_.release(); }
  desktop::Desktop& desktop() { return desktop_; }

  ActivityReadResult read() { return ActivityTextReader::read(desktop_, present(front_), preferences_); }

  // The read the recorder keeps: its ticks come every two seconds and it samples on those its
  // cadence says are due, reading a window found without text again at the next tick. Chromium
  // builds its page for assistive technology only once asked, so its first read often finds no
  // text, or no focus inside the page;
  // the read kept is the first with text, within the recorder's first minute. Firefox must give
  // the page on its first read.
  ActivityReadResult readAsTheRecorder() {
    ActivitySamplingCadence cadence;
    ActivityReadResult result;
    for (double now = 0; now < recorderMinuteSeconds; now += recorderTickSeconds) {
      if (now > 0) std::this_thread::sleep_for(std::chrono::duration<double>(recorderTickSeconds));
      if (!cadence.isDue(now)) continue;
      result = read();
      ++reads_;
      if (result.reason != Reason::titleOnly && result.reason != Reason::browserInterface) break;
      cadence.sampled(now, reads_ > 1, ActivitySamplingCadence::Finding::noText);
    }
    return result;
  }

  int reads() const { return reads_; }
  std::string_view label() const { return label_; }

 private:
  std::string_view label_;
  TemporaryFolder folder_{"browser"};
  desktop::AtspiDesktop desktop_;
  LoopbackPageServer server_;
  std::unique_ptr<LaunchedApplication> application_;
  std::optional<desktop::FrontApplication> front_;
  ActivityPreferences preferences_;
  bool ready_ = false;
  int reads_ = 0;
};

// A fresh browser on one page, and the read of it that the recorder keeps, taken as soon as the
// window's title says the page is ready. While it lasts, a test's failures say what that read
// found, how long it took and after how many reads.
class PageRead {
 public:
  PageRead(const Browser& browser, std::string page, const std::string& title)
      : PageRead(browser, std::move(page), "", title) {}
  // The page served in two parts, the second only once `browser().releasePage()` is called.
  PageRead(const Browser& browser, std::string first, std::string rest, const std::string& title)
      : browser_(browser, std::move(first), std::move(rest), title) {
    if (!browser_.ready()) return;
    const auto start = std::chrono::steady_clock::now();
    result_ = browser_.readAsTheRecorder();
    seconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    trace_.emplace(__FILE__, __LINE__,
                   std::string(caseName(result_.reason)) + " after " + std::to_string(seconds_) + " s and " +
                       std::to_string(browser_.reads()) + " reads");
    if (result_.observation) text_ = joinedBlocks(*result_.observation);
  }

  ::testing::AssertionResult shown() const {
    if (browser_.ready()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << browser_.label() << " did not show the page";
  }

  std::string_view label() const { return browser_.label(); }
  FreshBrowser& browser() { return browser_; }
  const FreshBrowser& browser() const { return browser_; }
  const ActivityReadResult& result() const { return result_; }
  double seconds() const { return seconds_; }
  // A read without an observation fails the test here, as it would wherever the test asked for it.
  const ActivityObservation& observation() const { return present(result_.observation); }
  // The text of the observation's blocks, one a line.
  const std::string& text() const { return present(text_); }

 private:
  FreshBrowser browser_;
  ActivityReadResult result_;
  double seconds_ = 0;
  std::optional<std::string> text_;
  std::optional<::testing::ScopedTrace> trace_;
};

// What every first read must show: all its text read with its place on the screen.
void expectWholeGeometry(const PageRead& read) {
  const auto& metrics = present(read.result().metrics);
  EXPECT_EQ(metrics.missingGeometry, 0);
  EXPECT_EQ(read.observation().captureMethod, ActivityCaptureMethod::accessibility);
  if (read.label() == "Firefox") {
    EXPECT_EQ(read.browser().reads(), 1) << "Firefox's first read finds the page";
  }
}

template <typename Kind>
class BrowserReader : public ::testing::Test {};

TYPED_TEST_SUITE(BrowserReader, BrowserKinds, BrowserName);

TYPED_TEST(BrowserReader, AFirstReadGivesTheVisiblePageOnceInOrderAndInItsRegions) {
  PageRead read(TypeParam::get(), mainColumnPage(), "Reader page");
  ASSERT_TRUE(read.shown());
  expectOnceInOrder(read.text(), mainColumnPieces);
  EXPECT_EQ(occurrences(read.text(), "Column paragraph " + std::to_string(mainColumnParagraphs) + " "), 0U)
      << "the end of the column lies below the window";
  expectWholeGeometry(read);
  // A paragraph that the window's lower edge cuts may have to be found by position.
  const auto reason = read.result().reason;
  EXPECT_TRUE(reason == Reason::capturing || reason == Reason::visibleTextUnavailable) << caseName(reason);
  const auto& observation = read.observation();
  EXPECT_EQ(observation.windowTitle.find("Reader page"), 0U) << observation.windowTitle;

  const auto* banner = blockWith(observation, "Banner of the site");
  const auto* link = blockWith(observation, "First link");
  const auto* heading = blockWith(observation, "Main heading");
  const auto* paragraph = blockWith(observation, "Column paragraph 1 ");
  ASSERT_TRUE(banner && link && heading && paragraph);
  EXPECT_EQ(banner->region, Region::navigation);
  EXPECT_EQ(link->region, Region::navigation);
  EXPECT_EQ(heading->region, Region::main);
  EXPECT_EQ(paragraph->region, Region::main);
  auto& browser = read.browser();
  EXPECT_EQ(present(heading->documentContext).locator, browser.url());
  EXPECT_EQ(present(heading->documentContext).title, "Reader page");
  const auto& references = present(observation.sourceReferences);
  ASSERT_EQ(references.size(), 1U);
  EXPECT_EQ(references[0].locator, browser.url());
  EXPECT_EQ(references[0].kind, ActivitySourceReference::Kind::web);
  const auto& window = present(read.result().window);
  EXPECT_EQ(window.contentRegion, "AXWebArea");
  ASSERT_FALSE(window.sourceLocations.empty());
  EXPECT_EQ(window.sourceLocations[0].locator, browser.url());

  const std::string output = ActivityWire::encode(observation) + window.title.value_or("");
  for (const auto& secret : neverRead) EXPECT_EQ(output.find(secret), std::string::npos) << secret;

  // The focus in the address bar is the browser's own interface: once the desktop says the focus
  // has left the page, one read says so.
  auto& desktop = browser.desktop();
  const auto application = present(desktop.application(present(desktop.frontApplication()).pid));
  const auto focusInPage = desktop.focusedElement(application);
  ASSERT_EQ(runCommand({"xdotool", "key", "ctrl+l"}), 0);
  ASSERT_TRUE(waitUntil([&] {
    const auto focused = desktop.focusedElement(application);
    return focused && focused != focusInPage;
  }));
  const auto inInterface = browser.read();
  EXPECT_EQ(inInterface.reason, Reason::browserInterface) << caseName(inInterface.reason);
  EXPECT_EQ(present(inInterface.observation).text, "");
  EXPECT_FALSE(inInterface.window);
}

TYPED_TEST(BrowserReader, AFirstReadGivesTextNestedInStaticNodesOnceInOrderAndNeverTheirMarks) {
  PageRead read(TypeParam::get(), nestedPage(), "Nested page");
  ASSERT_TRUE(read.shown());
  const auto& observation = read.observation();
  const auto& text = read.text();
  const bool wholeInOrder = expectOnceInOrder(text, nestedPieces);
  constexpr const char* object = "\xEF\xBF\xBC";
  constexpr const char* padding = "\xEF\xBB\xBF";
  EXPECT_EQ(text.find(object), std::string::npos) << text;
  EXPECT_EQ(observation.text.find(object), std::string::npos) << observation.text;
  for (const auto& block : present(observation.textEvidence).blocks) {
    std::string rest = block.text;
    for (const std::string mark : {object, padding}) {
      for (auto at = rest.find(mark); at != std::string::npos; at = rest.find(mark)) rest.erase(at, mark.size());
    }
    EXPECT_FALSE(rest.empty()) << "a block of marks alone";
  }
  // A read that left out text it knew of must not call itself complete.
  if (!wholeInOrder) {
    EXPECT_EQ(observation.captureLimited, true) << text;
  }
  expectWholeGeometry(read);
}

TYPED_TEST(BrowserReader, AFirstReadGivesTheVisibleRowsOfATable) {
  PageRead read(TypeParam::get(), tablePage(), "Table page");
  ASSERT_TRUE(read.shown());
  const auto& text = read.text();
  const auto names = numberedRun(text, "Row ", " name", tableRows);
  const auto values = numberedRun(text, "Row ", " value", tableRows);
  ASSERT_TRUE(names && values) << text;
  EXPECT_EQ(present(names), present(values)) << text;
  EXPECT_EQ(present(names).first, 1) << text;
  EXPECT_GE(present(names).second, 5) << text;
  EXPECT_LT(present(names).second, tableRows) << "the last rows lie below the window:\n" << text;
  EXPECT_LT(text.find("Row 1 name"), text.find("Row 1 value"));
  EXPECT_LT(text.find("Row 1 value"), text.find("Row 2 name"));
  expectWholeGeometry(read);
}

TYPED_TEST(BrowserReader, AFirstReadOfAPageScrolledHalfwayGivesWhatShows) {
  PageRead read(TypeParam::get(), scrolledPage(), "Scrolled page");
  ASSERT_TRUE(read.shown());
  const auto& text = read.text();
  const auto lines = numberedRun(text, "Line ", " of the scrolled page.", scrolledLines);
  ASSERT_TRUE(lines) << text;
  EXPECT_GT(present(lines).first, 5) << "the top of the page is scrolled away:\n" << text;
  EXPECT_LT(present(lines).second, scrolledLines - 5) << "the bottom lies below the window:\n" << text;
  EXPECT_GE(present(lines).second - present(lines).first, 5) << text;
  expectWholeGeometry(read);
}

TYPED_TEST(BrowserReader, AFirstReadOfATextAreaScrolledInsideItsFrameGivesOnlyItsLinesInView) {
  PageRead read(TypeParam::get(), scrolledAreaPage(), "Area page");
  ASSERT_TRUE(read.shown());
  const auto& text = read.text();
  // The area shows about a dozen lines around its middle; a quarter of it lies on either side.
  constexpr int middle = areaLines / 2;
  // Until Chromium has laid the area out for assistive technology, it may answer for its characters
  // with a place it has not computed; on a busy machine the first read can then find no visible
  // range, and says so. Whatever the browser, no line out of view is taken.
  const bool saysUnavailable = read.label() == "Chromium" && read.result().reason == Reason::visibleTextUnavailable;
  if (!saysUnavailable) {
    EXPECT_NE(text.find(areaLine(middle + 1)), std::string::npos) << text;
  }
  for (int line = 1; line <= areaLines; ++line) {
    if (std::abs(line - middle) < areaLines / 4 || areaLine(line).empty()) continue;
    EXPECT_EQ(text.find(areaLine(line)), std::string::npos) << "line " << line << " is out of view:\n" << text;
  }
}

TYPED_TEST(BrowserReader, AFirstReadGivesDrawnTextAndLeavesOutWhatIsHiddenOrCovered) {
  PageRead read(TypeParam::get(), drawnAndHiddenPage(), "Drawn page");
  ASSERT_TRUE(read.shown());
  const auto& observation = read.observation();
  const auto& text = read.text();
  expectOnceInOrder(text, drawnPieces);
  for (const auto& piece : hiddenPieces) EXPECT_EQ(occurrences(text, piece), 0U) << piece << " in:\n" << text;
  constexpr const char* object = "\xEF\xBF\xBC";
  EXPECT_EQ(text.find(object), std::string::npos) << text;
  EXPECT_EQ(observation.text.find(object), std::string::npos) << observation.text;
  // Neither browser tells a transparent paragraph from a drawn one, and Chromium tells what is
  // drawn over a text only point by point, too slowly to ask (docs/capture.md): those are read.
  EXPECT_LE(occurrences(text, "transparent words"), 1U) << text;
  if (read.label() == "Firefox") {
    EXPECT_EQ(occurrences(text, "Paragraph under the box."), 0U) << text;
    // The start of the first text lies under the sidebar and only its tail shows.
    EXPECT_EQ(occurrences(text, "Coveredstart"), 0U) << text;
    EXPECT_EQ(occurrences(text, "longlong tail"), 1U) << text;
  }
  expectWholeGeometry(read);
}

// The word "<prefix>NN", its number of two digits at least.
std::string numberedWord(const std::string& prefix, int number) {
  return prefix + (number < 10 ? "0" : "") + std::to_string(number);
}

// The words "<prefix>01" to "<prefix><count>" joined by single spaces, with none at either end.
std::string numberedWords(const std::string& prefix, int count) {
  std::string line;
  for (int number = 1; number <= count; ++number) {
    if (!line.empty()) line += ' ';
    line += numberedWord(prefix, number);
  }
  return line;
}

// A box of columns, 5em high, of which two show: the words "col01" to "col24"; the box's overflow
// hides the rest, in the columns laid out to the right of it.
std::string clippedColumns() {
  return "<div style=\"column-width: 150px; column-gap: 20px; width: 340px; height: 5em; overflow: hidden\">" +
         numberedWords("col", 80) + "</div>";
}

// Lines of right-to-left scripts, which start at the right edge of their box: Hebrew numbers and
// months, Arabic numbers.
constexpr const char* hebrewLine = "אחד שתיים שלוש ארבע חמש שש שבע שמונה תשע עשר";
constexpr const char* hebrewMonths = "ינואר פברואר מרץ אפריל מאי יוני יולי אוגוסט ספטמבר אוקטובר נובמבר דצמבר";
constexpr const char* arabicLine = "واحد اثنان ثلاثة أربعة خمسة ستة سبعة ثمانية تسعة عشرة";

// Lines that their boxes cut: at an ellipsis, after two clamped lines, at the right edge of a box
// that does not wrap (with `overflow: hidden` or `clip`), at the window's right edge, at the left
// edge of a right-to-left box (one of Latin words, whose end shows, and one each of Hebrew and
// Arabic, whose start shows), below the first line of a right-to-left box, at the window's left
// edge, and after the two columns that a box of columns shows. Each shows only the start or the end
// of its text.
std::string cutLinesPage() {
  const char* const ordinals[] = {"one",     "two",     "three",     "four",     "five",     "six",      "seven",
                                  "eight",   "nine",    "ten",       "eleven",   "twelve",   "thirteen", "fourteen",
                                  "fifteen", "sixteen", "seventeen", "eighteen", "nineteen", "twenty"};
  const auto ordinalLine = [&](const std::string& prefix, int count) {
    std::string line;
    for (int index = 0; index < count; ++index) {
      if (!line.empty()) line += ' ';
      line += prefix + ordinals[index];
    }
    return line;
  };
  const std::string body =
      "<style>body { font: 16px sans-serif } div, p { margin: 6px 0 }</style>\n"
      "<div style=\"width: 200px; white-space: nowrap; overflow: hidden; text-overflow: ellipsis\">" +
      ordinalLine("ell", 20) +
      "</div>\n<div style=\"width: 300px; display: -webkit-box; -webkit-line-clamp: 2; -webkit-box-orient: vertical; "
      "overflow: hidden\">" +
      numberedWords("clamp", 60) + "</div>\n<div style=\"width: 200px; white-space: nowrap; overflow: hidden\">" +
      ordinalLine("now", 20) + "</div>\n<div style=\"width: 200px; white-space: nowrap; overflow: clip\">" +
      ordinalLine("clip", 20) +
      "</div>\n<div dir=\"rtl\" style=\"width: 200px; white-space: nowrap; overflow: hidden\">" +
      ordinalLine("rtl", 14) +
      "</div>\n<div dir=\"rtl\" style=\"width: 200px; white-space: nowrap; overflow: hidden\">" + hebrewLine +
      "</div>\n<div dir=\"rtl\" style=\"width: 200px; white-space: nowrap; overflow: hidden\">" + arabicLine +
      "</div>\n<div dir=\"rtl\" style=\"width: 200px; height: 1.2em; overflow: hidden\">" + hebrewMonths +
      "</div>\n<p style=\"margin-left: -150px\">" + ordinalLine("left", 8) + "</p>\n<pre>" + numberedWords("pre", 60) +
      "</pre>\n" + clippedColumns() + "\n<p>Closing words</p>";
  return pageTitledWhenReady("Cut lines", body);
}

// What shows of each cut line, and what lies past its box. Chromium places the characters of every
// column as if in the first, so nothing tells it that a column lies past its box (docs/capture.md).
struct CutLine {
  const char* shown;
  const char* past;
  bool pastToldByChromium = true;
};
constexpr CutLine cutLines[] = {
    {"ellone elltwo", "ellfour"},
    {"ellone elltwo", "elltwenty"},
    {"clamp01 clamp02", "clamp20"},
    {"clamp01 clamp02", "clamp60"},
    {"nowone nowtwo", "nowfour"},
    {"nowone nowtwo", "nowtwenty"},
    {"clipone cliptwo", "clipfour"},
    {"clipone cliptwo", "cliptwenty"},
    {"rtlthirteen rtlfourteen", "rtlone"},
    {"rtlthirteen rtlfourteen", "rtlfive"},
    {"אחד שתיים", "שמונה"},
    {"אחד שתיים", "עשר"},
    {"واحد اثنان", "ثمانية"},
    {"واحد اثنان", "عشرة"},
    {"ינואר פברואר", "אוקטובר"},
    {"ינואר פברואר", "דצמבר"},
    {"leftseven lefteight", "leftone"},
    {"leftseven lefteight", "lefttwo"},
    {"pre01 pre02", "pre30"},
    {"pre01 pre02", "pre60"},
    {"col01 col02", "col30", false},
    {"col23 col24", "col80", false},
};

TYPED_TEST(BrowserReader, AFirstReadGivesOnlyWhatShowsOfLinesThatTheirBoxesCut) {
  PageRead read(TypeParam::get(), cutLinesPage(), "Cut lines");
  ASSERT_TRUE(read.shown());
  const auto& observation = read.observation();
  const auto& text = read.text();
  for (const auto& line : cutLines) {
    EXPECT_EQ(occurrences(text, line.shown), 1U) << line.shown << " in:\n" << text;
    if (line.pastToldByChromium || read.label() == "Firefox") {
      EXPECT_EQ(occurrences(text, line.past), 0U) << line.past << " lies past its box:\n" << text;
    }
  }
  EXPECT_EQ(occurrences(text, "Closing words"), 1U) << text;
  // Neither browser says which characters an ellipsis hides: the cut there is inferred.
  EXPECT_EQ(observation.captureLimited, true) << text;
  EXPECT_TRUE(listsGap(present(observation.captureDiagnostics), ActivityCaptureGap::unverifiedVisibility));
  expectWholeGeometry(read);
}

// Firefox places the characters of each column where it draws it: the columns that the box hides are
// not read, and since the text goes on in the next column rather than past the end of a line, where
// an ellipsis could stand, the cut is told and the capture is complete. Chromium places them all as
// if in the first column; its last character, in a column shorter than the first, does not stand on
// the first column's last line, which tells that the text goes on unseen, and the capture is limited.
TYPED_TEST(BrowserReader, AFirstReadOfABoxOfColumnsGivesTheColumnsItShowsOrSaysItCouldNot) {
  const auto page = pageTitledWhenReady(
      "Columns", "<p>Opening words of the page.</p>\n" + clippedColumns() + "\n<p>Closing words of the page.</p>");
  PageRead read(TypeParam::get(), page, "Columns");
  ASSERT_TRUE(read.shown());
  const auto& observation = read.observation();
  const auto& text = read.text();
  EXPECT_EQ(occurrences(text, "Opening words of the page."), 1U) << text;
  EXPECT_EQ(occurrences(text, "Closing words of the page."), 1U) << text;
  for (int number = 1; number <= 24; ++number) {
    EXPECT_EQ(occurrences(text, numberedWord("col", number)), 1U) << number << " in:\n" << text;
  }
  if (read.label() == "Firefox") {
    for (int number = 25; number <= 80; ++number) {
      EXPECT_EQ(occurrences(text, numberedWord("col", number)), 0U) << number << " lies past the box:\n" << text;
    }
    EXPECT_EQ(observation.captureLimited, false) << text;
  } else {
    EXPECT_EQ(observation.captureLimited, true) << text;
    EXPECT_TRUE(listsGap(present(observation.captureDiagnostics), ActivityCaptureGap::unverifiedVisibility));
  }
  expectWholeGeometry(read);
}

// Texts whose own elements pass the box of an element around them, whose `overflow: hidden` cuts
// them: a paragraph in a box of columns, of which two show (of four lines each, "para01" to
// "para16" in the fonts of the test desktop), a table of three cells that do not wrap, in a box
// narrower than the table, which shows the first cell whole and the start of the second, and a
// paragraph of three lines in a box one line high, which shows the first.
std::string cutAroundPage() {
  const std::string cell = "<td style=\"white-space: nowrap\">";
  return pageTitledWhenReady(
      "Cut around",
      "<style>body { font: 16px sans-serif } p, div { margin: 6px 0 }</style>\n<p>Opening words of the page.</p>\n"
      "<div style=\"column-width: 150px; column-gap: 20px; width: 340px; height: 5em; overflow: hidden\"><p "
      "style=\"margin: 0\">" +
          numberedWords("para", 80) + "</p></div>\n<div style=\"width: 300px; overflow: hidden\"><table><tr>" + cell +
          "cellaone cellatwo cellathree</td>" + cell + "cellbone cellbtwo cellbthree</td>" + cell +
          "cellcone cellctwo cellcthree</td></tr></table></div>\n<div style=\"height: 1.2em; overflow: hidden\">"
          "<p style=\"margin: 0\">Boxed line one<br>Boxed line two<br>Boxed line three</p></div>\n"
          "<p>Closing words of the page.</p>");
}

// Texts whose own elements pass their parents' boxes where nothing cuts them, as they show: a float
// wider than its parent, a table of cells that do not wrap wider than the box around it, and a
// positioned line that starts near its parent's right edge.
std::string pastParentsPage() {
  const std::string cell = "<td style=\"white-space: nowrap\">";
  return pageTitledWhenReady(
      "Past parents",
      "<style>body { font: 16px sans-serif } p, div { margin: 6px 0 }</style>\n<p>Opening words of the page.</p>\n"
      "<div style=\"width: 300px; height: 40px\"><div style=\"float: left; width: 600px\">Float words that run on "
      "past the box of the parent far to the right</div></div>\n<div style=\"width: 300px\"><table><tr>" +
          cell + "wideaone wideatwo wideathree</td>" + cell + "widebone widebtwo widebthree</td>" + cell +
          "widecone widectwo widecthree</td></tr></table></div>\n"
          "<div style=\"width: 300px; height: 30px; position: relative\"><span style=\"position: absolute; left: "
          "250px; white-space: nowrap\">Positioned words that run on past the parent</span></div>\n"
          "<p>Closing words of the page.</p>");
}

// What lies past an element's box where nothing cuts it, and shows.
const std::vector<std::string> pastParentsPieces = {
    "Opening words of the page.",   "Float words that run on past the box of the parent far to the right",
    "wideaone wideatwo wideathree", "widebone widebtwo widebthree",
    "widecone widectwo widecthree", "Positioned words that run on past the parent",
    "Closing words of the page.",
};

// Firefox gives a paragraph in a box of columns, and a cell of a table in a box narrower than the
// table, their whole boxes, whatever the box around them hides; what it draws past that box tells
// that the box cuts them. The columns that show and the part of the cell inside the box are read,
// and what the box hides is left out; the cut is inferred, and the capture says so. (Chromium reads
// both whole: docs/capture.md.)
TEST(FirefoxClippingBoxes, AFirstReadOfTextThatABoxAroundItsElementCutsGivesWhatShows) {
  PageRead read(browsers[1], cutAroundPage(), "Cut around");
  ASSERT_TRUE(read.shown());
  const auto& observation = read.observation();
  const auto& text = read.text();
  EXPECT_EQ(occurrences(text, "Opening words of the page."), 1U) << text;
  EXPECT_EQ(occurrences(text, "Closing words of the page."), 1U) << text;
  EXPECT_EQ(occurrences(text, "cellaone cellatwo cellathree"), 1U) << text;
  EXPECT_EQ(occurrences(text, "cellbone"), 1U) << text;
  EXPECT_EQ(occurrences(text, "cellcone"), 0U) << "the third cell lies wholly past the box:\n" << text;
  EXPECT_EQ(occurrences(text, "Boxed line one"), 1U) << text;
  // The first column and the start of the second.
  for (int number = 1; number <= 12; ++number) {
    EXPECT_EQ(occurrences(text, numberedWord("para", number)), 1U) << number << " in:\n" << text;
  }
  for (const auto* hidden : {"para20", "para30", "para80", "cellbthree", "Boxed line two", "Boxed line three"}) {
    EXPECT_EQ(occurrences(text, hidden), 0U) << hidden << " lies past the box:\n" << text;
  }
  EXPECT_EQ(observation.captureLimited, true) << text;
  EXPECT_TRUE(listsGap(present(observation.captureDiagnostics), ActivityCaptureGap::unverifiedVisibility));
  expectWholeGeometry(read);
}

// Text past its parent's box where nothing cuts it is read whole, and Firefox's capture is complete.
// Chromium lists the positioned line under the parent, whose box cuts it in Chromium's answers
// whether it shows or not: the float and the table are read whole, and the positioned line as far
// as its parent's box, of unverified visibility.
TYPED_TEST(BrowserReader, AFirstReadOfTextPastItsParentsBoxWhereNothingCutsItIsWholeOrSaysItCouldNotTell) {
  PageRead read(TypeParam::get(), pastParentsPage(), "Past parents");
  ASSERT_TRUE(read.shown());
  const auto& observation = read.observation();
  const auto& text = read.text();
  const bool firefox = read.label() == "Firefox";
  for (const auto& piece : pastParentsPieces) {
    if (!firefox && piece.starts_with("Positioned")) continue;
    EXPECT_EQ(occurrences(text, piece), 1U) << piece << " in:\n" << text;
  }
  EXPECT_EQ(observation.captureLimited, !firefox) << text;
  EXPECT_EQ(listsGap(present(observation.captureDiagnostics), ActivityCaptureGap::unverifiedVisibility), !firefox);
  expectWholeGeometry(read);
}

// A form of check boxes and radio buttons, each named in its own way. The labels of plain text
// show beside their controls, and so do a label that holds a span and the span an
// `aria-labelledby` names; an `aria-label` and a `title` are drawn nowhere. With `plainLabels`
// false the form holds none of the labels of plain text.
std::string namedControlsPage(bool plainLabels) {
  const std::string plain = R"(<div><input type="checkbox" id="check"><label for="check">Check label words</label></div>
<div><input type="radio" id="radio" name="choice"><label for="radio">Radio label words</label></div>
<div><label><input type="checkbox">Wrapping label words</label></div>
)";
  return pageTitledWhenReady(
      "Named controls", "<main><p>Opening paragraph of the form.</p>\n" + (plainLabels ? plain : std::string()) + R"(
<div><label><input type="checkbox"><span>Span label words</span></label></div>
<div><input type="checkbox" aria-labelledby="named"><span id="named">Named span words</span></div>
<div><input type="checkbox" aria-label="Attribute name words"></div>
<div><input type="radio" name="choice" title="Tooltip name words"></div>
<div><input type="checkbox"></div>
<p>Closing paragraph of the form.</p></main>)");
}

// What shows of a form of controls is read once and nothing else is; a label that is drawn beside
// its control but not given as text (Chromium gives a label of plain text only as its control's
// name, and nothing of where it shows) is counted as missing, and where every label that shows is
// read the capture is complete.
TYPED_TEST(BrowserReader, AFirstReadGivesTheLabelsOfControlsThatShowOrCountsThoseItCouldNotRead) {
  const std::vector<std::string> alwaysShown = {"Opening paragraph of the form.", "Span label words",
                                                "Named span words", "Closing paragraph of the form."};
  const std::vector<std::string> plainShown = {"Check label words", "Radio label words", "Wrapping label words"};
  for (const bool plainLabels : {true, false}) {
    SCOPED_TRACE(plainLabels ? "with labels of plain text" : "without labels of plain text");
    PageRead read(TypeParam::get(), namedControlsPage(plainLabels), "Named controls");
    ASSERT_TRUE(read.shown());
    const auto& observation = read.observation();
    const auto& text = read.text();
    for (const auto& piece : alwaysShown) EXPECT_EQ(occurrences(text, piece), 1U) << piece << " in:\n" << text;
    for (const auto* drawnNowhere : {"Attribute name words", "Tooltip name words"}) {
      EXPECT_EQ(occurrences(text, drawnNowhere), 0U) << drawnNowhere << " is drawn nowhere:\n" << text;
    }
    std::size_t plainRead = 0;
    for (const auto& piece : plainShown) {
      EXPECT_LE(occurrences(text, piece), plainLabels ? 1U : 0U) << piece << " in:\n" << text;
      plainRead += occurrences(text, piece);
    }
    const bool missesLabels = plainLabels && plainRead < plainShown.size();
    if (read.label() == "Firefox") {
      EXPECT_FALSE(missesLabels) << "Firefox gives every label as text:\n" << text;
    }
    EXPECT_EQ(observation.captureLimited, missesLabels) << text;
    const auto& diagnostics = observation.captureDiagnostics;
    EXPECT_EQ(diagnostics && listsGap(*diagnostics, ActivityCaptureGap::textReadFailure), missesLabels);
    expectWholeGeometry(read);
  }
}

// Two list boxes that show four options each: the first its first four of six, the second, scrolled
// to its end, its last four of seven, with a sliver of the one above them at its top edge.
std::string listBoxPage() {
  return pageTitledWhenReady("List box", R"(<main><p>Opening paragraph of the list.</p>
<select size="4"><option>Option one</option><option>Option two</option><option>Option three</option>
<option>Option four</option><option>Option five</option><option>Option six</option></select>
<select size="4" id="later"><option>Later one</option><option>Later two</option><option>Later three</option>
<option>Later four</option><option>Later five</option><option>Later six</option><option>Later seven</option></select>
<p>Closing paragraph of the list.</p></main>
<script>document.getElementById('later').scrollTop = 1000;</script>)");
}

// The options in view are read, those scrolled past either edge of their list box are not;
// Chromium does not tell where their characters lie, so its capture says their visibility was not
// verified.
TYPED_TEST(BrowserReader, AFirstReadGivesTheOptionsInViewOfAListBox) {
  PageRead read(TypeParam::get(), listBoxPage(), "List box");
  ASSERT_TRUE(read.shown());
  const auto& observation = read.observation();
  const auto& text = read.text();
  for (const auto* option : {"Option one", "Option two", "Option three", "Option four", "Later four", "Later five",
                             "Later six", "Later seven"}) {
    EXPECT_EQ(occurrences(text, option), 1U) << option << " in:\n" << text;
  }
  for (const auto* option : {"Option five", "Option six", "Later one", "Later two", "Later three"}) {
    EXPECT_EQ(occurrences(text, option), 0U) << option << " lies outside its list's box:\n" << text;
  }
  if (read.label() == "Chromium") {
    EXPECT_EQ(observation.captureLimited, true) << text;
    EXPECT_TRUE(listsGap(present(observation.captureDiagnostics), ActivityCaptureGap::unverifiedVisibility));
  }
  expectWholeGeometry(read);
}

// Pages of thousands of pieces of text that Chromium lays out flat under one node: the spans of
// nested blocks, each block's pieces beside those of the blocks inside it, and the spans of one
// block. The piece "L<level>i<item>" is item <item> of the block at depth <level>.
std::string nestedBlocksPage(const std::string& title, int levels, int piecesPerLevel) {
  std::string body;
  for (int level = 0; level < levels; ++level) {
    body += "<div>";
    for (int item = 0; item < piecesPerLevel; ++item) {
      body += "<span>L" + std::to_string(level) + "i" + std::to_string(item) + "</span> ";
    }
  }
  for (int level = 0; level < levels; ++level) body += "</div>";
  return pageTitledWhenReady(title, body);
}

struct FlatPageShape {
  const char* title;
  int levels;
  int piecesPerLevel;
  const char* lastPiece;
};

// 10,000 nodes in 100 levels, which Chromium gives as static children of the document, and 20,000
// spans in one block, which it gives as static children of that block.
constexpr FlatPageShape flatPageShapes[] = {
    {"Nested blocks", 100, 99, "L99i98"},
    {"Wide block", 1, 20000, "L0i19999"},
};

// The bounds on a read's time are the release build's; under AddressSanitizer the reader runs about
// twice as slowly.
#if defined(__SANITIZE_ADDRESS__)
constexpr double sanitizerSlowdown = 2;
#else
constexpr double sanitizerSlowdown = 1;
#endif
constexpr double firstReadSeconds = 5 * sanitizerSlowdown;
constexpr std::size_t firstLinePieces = 10;

// The text of the blocks, the chunks cut from one over-long piece of text joined back as they were
// cut, so that a word cut between two chunks is one word again.
std::string joinedPieces(const ActivityObservation& observation) {
  std::string text;
  if (!observation.textEvidence) return text;
  for (const auto& block : observation.textEvidence->blocks) {
    if (!block.fragment || block.fragment->index == 0) text += "\n";
    text += block.text;
  }
  return text;
}

std::vector<std::string> wordsOf(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream stream(text);
  for (std::string word; stream >> word;) words.push_back(word);
  return words;
}

// Chromium builds a page for assistive technology only once asked, so the recorder's first read may
// find no text and its read at the next tick is the one kept: it gives the first screen, read once
// and whole, within seconds of the page's load. Firefox, which keeps the spans in their blocks' own
// text, gives it on its first read.
TYPED_TEST(BrowserReader, AFirstReadGivesTheScreenOfAPageOfThousandsOfSpans) {
  for (const auto& shape : flatPageShapes) {
    SCOPED_TRACE(shape.title);
    PageRead read(TypeParam::get(), nestedBlocksPage(shape.title, shape.levels, shape.piecesPerLevel), shape.title);
    ASSERT_TRUE(read.shown());
    EXPECT_LE(read.seconds(), firstReadSeconds);
    EXPECT_LE(read.browser().reads(), 2);
    const std::string text = joinedPieces(read.observation());
    const auto pieces = wordsOf(text);
    ASSERT_GE(pieces.size(), firstLinePieces) << text.substr(0, 2000);
    for (std::size_t item = 0; item < firstLinePieces; ++item) {
      EXPECT_EQ(pieces[item], "L0i" + std::to_string(item)) << "once, in order: " << text.substr(0, 2000);
    }
    EXPECT_EQ(std::set<std::string>(pieces.begin(), pieces.end()).size(), pieces.size()) << "each piece once";
    EXPECT_EQ(occurrences(text, shape.lastPiece), 0U) << "the end of the page lies below the window";
    expectWholeGeometry(read);
  }
}

// Whether the words hold the pieces of one level of the nested page, each once, in order and
// together.
bool holdsWholeLevel(const std::vector<std::string>& words, int level, int piecesPerLevel) {
  const std::string prefix = "L" + std::to_string(level) + "i";
  const auto first = std::ranges::find(words, prefix + "0");
  if (first == words.end() || std::count(first + 1, words.end(), prefix + "0") != 0) return false;
  if (words.end() - first < piecesPerLevel) return false;
  for (int item = 0; item < piecesPerLevel; ++item) {
    if (first[item] != prefix + std::to_string(item)) return false;
  }
  return true;
}

// A page of 20,000 nodes in 200 levels, each level's text run directly before the block of the
// levels below it. Firefox's box of such a run takes in that block, down to the end of the page,
// and the characters at the corners of a box so tall take it about a second each to find. Firefox
// also answers the first texts of so large a page with the marks of their children alone for longer
// than the desktop waits. The first read gives whole the levels in view that Firefox has filled, and
// nothing of those far below; a level it lacks leaves the capture limited.
TEST(FirefoxDeepPages, AFirstReadGivesTheLevelsInViewOfAPageOfTwoHundredLevels) {
  constexpr int levels = 200;
  constexpr int piecesPerLevel = 99;
  // Each level's run is six lines, 114 points high, from 8 points below the top of the page: the
  // first six lie wholly inside the 715 points of the window.
  constexpr int levelsInView = 6;
  // A read that asked the corners of the runs' boxes took 10 to 12 seconds.
  constexpr double deepReadSeconds = 8 * sanitizerSlowdown;
  PageRead read(browsers[1], nestedBlocksPage("Deep blocks", levels, piecesPerLevel), "Deep blocks");
  ASSERT_TRUE(read.shown());
  EXPECT_LE(read.seconds(), deepReadSeconds);
  const auto& observation = read.observation();
  const auto& text = read.text();
  const auto words = wordsOf(text);
  // Firefox fills the levels' texts in its own time, the sooner the less the machine has to do: a
  // level still unfilled when the read asks for it is missing, and says so.
  int wholeLevels = 0;
  for (int level = 0; level < levelsInView; ++level) {
    if (holdsWholeLevel(words, level, piecesPerLevel)) {
      ++wholeLevels;
      continue;
    }
    EXPECT_EQ(observation.captureLimited, true) << "level " << level << " is missing";
  }
  if (sanitizerSlowdown == 1) {
    EXPECT_GE(wholeLevels, 1) << "no level in view read whole:\n" << text;
  }
  EXPECT_EQ(occurrences(text, "L20i0"), 0U) << "a level far below the window";
  EXPECT_EQ(occurrences(text, "L199i0"), 0U) << "the last level";
}

constexpr int loadingParagraphs = 30;

// The part of a page that a slow server sends at once, and the part it holds back: once that has
// come, the page retitles itself.
std::string paragraphsOf(const std::string& part) {
  std::string paragraphs;
  for (int index = 1; index <= loadingParagraphs; ++index) {
    paragraphs += "<p>" + part + " paragraph " + std::to_string(index) + " is long enough to count as body text.</p>\n";
  }
  return paragraphs;
}
const std::string loadingHead =
    "<!doctype html>\n<html><head><meta charset=\"utf-8\"><title>Loading page</title></head>\n"
    "<body><main>\n" +
    paragraphsOf("First");
const std::string loadingRest =
    paragraphsOf("Second") + "</main>\n<script>document.title = 'Loaded page';</script></body></html>\n";

// A page that Firefox shows while it is still loading it: a read then takes what has come so far,
// but never claims it whole. Once the page has loaded, a read is complete.
TEST(FirefoxLoadingPages, AReadWhileThePageLoadsIsLimitedAndOneAfterItLoadedIsComplete) {
  PageRead loading(browsers[1], loadingHead, loadingRest, "Loading page");
  ASSERT_TRUE(loading.shown());
  EXPECT_TRUE(loading.observation().captureLimited.value_or(false)) << loading.text();
  EXPECT_NE(loading.result().reason, Reason::capturing);
  EXPECT_EQ(occurrences(loading.text(), "Second part"), 0U);

  auto& browser = loading.browser();
  browser.releasePage();
  ASSERT_TRUE(waitForFrontWindow(browser.desktop(), browser.pid(), "Loaded page"));
  const auto loaded = browser.readAsTheRecorder();
  SCOPED_TRACE(std::string(caseName(loaded.reason)) + " once loaded");
  const auto& whole = present(loaded.observation);
  const std::string text = joinedBlocks(whole);
  EXPECT_EQ(occurrences(text, "First paragraph 1 is long enough"), 1U) << text;
  EXPECT_EQ(whole.captureLimited, false) << text;
  EXPECT_EQ(loaded.reason, Reason::capturing);
}

// What lay over the text of a page that is gone covers nothing of the page after it: the plain page
// read after the page with a sidebar, in the same tab and by the same desktop, is read whole and
// complete, while the text under the sidebar of the first was left out or kept as unverified.
TYPED_TEST(BrowserReader, APagePlainAfterOneWithAFixedSidebarInTheSameTabIsReadWholeAndComplete) {
  PageRead first(TypeParam::get(), sidebarThenPlainPage(), "Sidebar page");
  ASSERT_TRUE(first.shown());
  const auto& coveredText = first.text();
  EXPECT_EQ(occurrences(coveredText, "Paragraph beside the sidebar."), 1U) << coveredText;
  if (first.label() == "Firefox") {
    EXPECT_EQ(occurrences(coveredText, "Coveredstart"), 0U) << coveredText;
    EXPECT_EQ(occurrences(coveredText, "longlong tail"), 1U) << coveredText;
  } else {
    EXPECT_TRUE(listsGap(present(first.observation().captureDiagnostics), ActivityCaptureGap::unverifiedVisibility))
        << "the sidebar lies over the start of a text";
  }

  auto& browser = first.browser();
  ASSERT_EQ(runCommand({"xdotool", "key", "n"}), 0);
  ASSERT_TRUE(waitForFrontWindow(browser.desktop(), browser.pid(), "Plain page"));
  const auto second = browser.readAsTheRecorder();
  SCOPED_TRACE(std::string(caseName(second.reason)) + " after " + std::to_string(browser.reads()) + " reads");
  const auto& observation = present(second.observation);
  const std::string text = joinedBlocks(observation);
  expectOnceInOrder(text, plainPieces);
  EXPECT_EQ(occurrences(text, "Sidebar words"), 0U) << text;
  EXPECT_EQ(observation.captureLimited, false) << text;
  EXPECT_FALSE(listsGap(present(observation.captureDiagnostics), ActivityCaptureGap::unverifiedVisibility));
}

// Whether a read that kept text which another element's box lies over says that it could not tell
// whether that text shows, as a read of Chromium must (it is not asked what is drawn at a point).
bool keptAsUnverified(const ActivityObservation& observation) {
  return observation.captureLimited == true &&
         listsGap(present(observation.captureDiagnostics), ActivityCaptureGap::unverifiedVisibility);
}

// The place Firefox gives the last character of a run that a link follows directly takes in the
// link, which is not drawn over the run: every word of the run is read, and the capture is complete,
// while the text under the fixed box is still left out. Chromium reads the run whole too; the text
// under the fixed box and the run under the marker it keeps, as text whose visibility it could not
// verify.
TYPED_TEST(BrowserReader, ARunDirectlyBeforeALinkIsReadWhole) {
  PageRead read(TypeParam::get(), runBeforeLinkPage(), "Link page");
  ASSERT_TRUE(read.shown());
  const auto& observation = read.observation();
  const auto& text = read.text();
  expectOnceInOrder(text, runBeforeLinkPieces);
  if (read.label() == "Firefox") {
    EXPECT_EQ(occurrences(text, "Coveredstart"), 0U) << text;
    EXPECT_EQ(observation.captureLimited, false) << text;
    EXPECT_FALSE(listsGap(present(observation.captureDiagnostics), ActivityCaptureGap::unverifiedVisibility));
  } else {
    EXPECT_TRUE(keptAsUnverified(observation)) << text;
  }
  expectWholeGeometry(read);
}

// How the lines of a page of lines stand: each a paragraph of its own, or all in one paragraph.
enum class Lines { paragraphs, oneParagraph };

// A page of lines 40 px apart, each of one short line of text, titled once it is scrolled to
// `scroll` (a script's expression, of the height of the window's page `innerHeight`) and laid out.
std::string linesPage(const std::string& title, const std::string& style, const std::string& before,
                      const std::string& after, const std::string& scroll, Lines layout = Lines::paragraphs) {
  std::string lines;
  for (int line = 1; line <= 60; ++line) {
    const std::string text = "Line " + std::to_string(line) + " of the page.";
    lines += layout == Lines::paragraphs ? "<p>" + text + "</p>\n" : text + "<br>\n";
  }
  if (layout == Lines::oneParagraph) lines = "<p>" + lines + "</p>\n";
  return "<!doctype html>\n<html><head><meta charset=\"utf-8\"><title>Loading</title>\n"
         "<style>body { margin: 0 } p { margin: 0; font: 16px/40px sans-serif }\n" +
         style + "</style>\n<script>addEventListener('load', () => {\n  scrollTo(0, " + scroll +
         ");\n  requestAnimationFrame(() => requestAnimationFrame(() => { document.title = '" + title +
         "'; }));\n});</script>\n</head><body>\n" + before + "<main>\n" + lines + "</main>\n" + after +
         "</body></html>\n";
}

// A sticky header 100 px high, with the page scrolled 525 px: of line 11 only the top shows, above
// the window's upper edge, and all of it lies under the header; lines 12 and 13 lie under it too,
// and line 14 shows a few points below it.
std::string stickyHeaderPage() {
  return linesPage("Header page", "header { position: sticky; top: 0; height: 100px; background: #ccd }",
                   "<header>Header words</header>\n", "", "525");
}

// A fixed footer 64 px high at the window's lower edge, with the page scrolled so that line 30
// shows only its top above that edge, under the footer; line 29 lies under it too, and line 28
// shows a few points above it.
std::string fixedFooterPage() {
  return linesPage("Footer page",
                   "footer { position: fixed; left: 0; right: 0; bottom: 0; height: 64px; background: #dcc }", "",
                   "<footer>Footer words</footer>\n", "1177 - innerHeight");
}

// Lines 20 px apart under a fixed footer 30 px high, the page scrolled so that of line 41 only a
// sliver of 2 px lies in the window, under the footer, too thin for a character to show; line 40
// lies wholly under the footer, and line 39 shows above it.
std::string fixedFooterSliverPage() {
  return linesPage("Footer sliver page",
                   "p { line-height: 20px }\n"
                   "footer { position: fixed; left: 0; right: 0; bottom: 0; height: 30px; background: #dcc }",
                   "", "<footer>Footer words</footer>\n", "20 * 40 + 2 - innerHeight");
}

// The same pages with their lines in one paragraph, which runs on past the window's edge under the
// box: its end there is looked at where the part in view ends.
std::string stickyHeaderParagraphPage() {
  return linesPage("Header paragraph page", "header { position: sticky; top: 0; height: 100px; background: #ccd }",
                   "<header>Header words</header>\n", "", "525", Lines::oneParagraph);
}

std::string fixedFooterParagraphPage() {
  return linesPage("Footer paragraph page",
                   "footer { position: fixed; left: 0; right: 0; bottom: 0; height: 64px; background: #dcc }", "",
                   "<footer>Footer words</footer>\n", "1177 - innerHeight", Lines::oneParagraph);
}

struct EdgeCase {
  const char* title;
  std::string (*page)();
  std::vector<int> underTheBox;
  int firstShown;  ///< The first line read whole, or 0 for any.
  int lastShown;   ///< The last line read whole, or 0 for any.
  bool firefoxOnly = false;
};

const EdgeCase edgeCases[] = {
    {"Header page", stickyHeaderPage, {11, 12, 13}, 14, 0},
    {"Footer page", fixedFooterPage, {29, 30}, 0, 28},
    // Chromium does not bring that page to rest where it is scrolled to: its screen ends with line 36.
    {"Footer sliver page", fixedFooterSliverPage, {40, 41}, 0, 39, true},
    {"Header paragraph page", stickyHeaderParagraphPage, {11, 12, 13}, 14, 0},
    {"Footer paragraph page", fixedFooterParagraphPage, {29, 30}, 0, 28},
};

// A line that lies wholly under a box fixed to an edge of the window is left out by a read of
// Firefox, the one whose part in view the window's edge cuts included, while the line beside the
// box's inner edge is read; and the capture is complete, since everything that shows is read.
// Chromium keeps the lines under the box, and says that their visibility was not verified.
TYPED_TEST(BrowserReader, ALineUnderAStickyHeaderOrAFixedFooterIsLeftOutOrUnverifiedAndTheLineBesideItRead) {
  for (const auto& edge : edgeCases) {
    if (edge.firefoxOnly && TypeParam::get().label != std::string_view("Firefox")) continue;
    SCOPED_TRACE(edge.title);
    PageRead read(TypeParam::get(), edge.page(), edge.title);
    ASSERT_TRUE(read.shown());
    const auto& observation = read.observation();
    const auto& text = read.text();
    const bool firefox = read.label() == "Firefox";
    for (const int line : edge.underTheBox) {
      const auto found = occurrences(text, "Line " + std::to_string(line) + " of");
      if (firefox) {
        EXPECT_EQ(found, 0U) << line << " in:\n" << text;
      } else if (found > 0) {
        EXPECT_TRUE(keptAsUnverified(observation)) << line << " in:\n" << text;
      }
    }
    const auto lines = numberedRun(text, "Line ", " of the page.", 60);
    ASSERT_TRUE(lines) << text;
    // The line beside the box is read; Chromium may read lines under it too, but none past them.
    const auto [first, last] = present(lines);
    const auto& under = edge.underTheBox;
    if (edge.firstShown != 0) {
      EXPECT_LE(first, edge.firstShown) << text;
      EXPECT_GE(first, firefox ? edge.firstShown : under.front()) << text;
    }
    if (edge.lastShown != 0) {
      EXPECT_GE(last, edge.lastShown) << text;
      EXPECT_LE(last, firefox ? edge.lastShown : under.back()) << text;
    }
    EXPECT_GE(last - first, 10) << text;
    if (firefox) {
      EXPECT_EQ(observation.captureLimited, false) << text;
      EXPECT_FALSE(listsGap(present(observation.captureDiagnostics), ActivityCaptureGap::unverifiedVisibility));
    }
    expectWholeGeometry(read);
  }
}

}  // namespace
}  // namespace tessaryn::testing
