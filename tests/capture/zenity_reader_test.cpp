// The reader against real GTK applications: zenity's text window, its password dialog, a form and a
// long list, a zenity that stops answering or quits while its window is read, a label cut off by
// an ellipsis, and a GTK 4 application.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>

#include "capture/counting_desktop.hpp"
#include "support/desktop/launched_application.hpp"
#include "support/desktop/live_desktop.hpp"
#include "support/present.hpp"
#include "support/temporary_folder.hpp"
#include "tessaryn/capture/text_reader.hpp"
#include "tessaryn/foundation/core/case_name.hpp"
#include "tessaryn/platform/desktop/linux/atspi_desktop.hpp"

namespace tessaryn::testing {
namespace {

using Reason = ActivityCaptureReason;

constexpr int noteLines = 300;
// The scan's 12 s, the checks after it, a second per unanswered batch, and room for a busy machine.
constexpr double readBudgetSeconds = 45;

std::string noteLine(int number) {
  char line[80];
  std::snprintf(line, sizeof(line), "Line %04d of the long notes, written to be read.\n", number);
  return line;
}

std::string longNotes() {
  std::string notes;
  for (int number = 1; number <= noteLines; ++number) notes += noteLine(number);
  return notes;
}

bool holds(const ActivityReadResult& result, int line) {
  return result.observation && result.observation->text.find(noteLine(line)) != std::string::npos;
}

// Waits, without reading, until the window in front, the one the reader reads, has this title and
// has kept its place for a few looks: a window that the window manager still places or sizes would
// make the read end as changed.
bool waitForTitle(desktop::Desktop& desktop, pid_t pid, const std::string& title) {
  constexpr int steadyLooks = 3;
  std::optional<desktop::Rect> frame;
  int steady = 0;
  return waitUntil([&] {
    const auto front = desktop.frontApplication();
    if (!front || front->pid != pid) return false;
    const auto root = desktop.application(pid);
    auto window = root ? desktop.focusedWindow(*root) : std::nullopt;
    if (root && !window) window = desktop.mainWindow(*root);
    if (!window || desktop.string(*window, desktop::StringAttribute::title) != title) return false;
    const auto now = desktop.inspect(*window).frame;
    steady = now && now == frame ? steady + 1 : 0;
    frame = now;
    return steady >= steadyLooks;
  });
}

// One zenity window in front, with the desktop that reads it and preferences that allow it.
class Zenity {
 public:
  explicit Zenity(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "zenity");
    application_ = std::make_unique<LaunchedApplication>(arguments, folder_ / "zenity.log");
    // The window is ready once the desktop also knows whose it is: the reads are allowed by that name.
    ready_ = waitUntil([&] {
      front_ = desktop_.frontApplication();
      if (!front_ || front_->pid != application_->pid() || !front_->bundleIdentifier) return false;
      const auto root = desktop_.application(front_->pid);
      return root && desktop_.focusedWindow(*root);
    });
    if (front_ && front_->bundleIdentifier) preferences_.allowedAppIDs = {*front_->bundleIdentifier};
  }

  ActivityReadResult read(desktop::Desktop& through, const ActivityReadSeams& seams = {}) {
    return ActivityTextReader::read(through, present(front_), preferences_, {}, seams);
  }
  ActivityReadResult read() { return read(desktop_); }

  bool ready() const { return ready_; }
  pid_t pid() const { return application_->pid(); }
  desktop::AtspiDesktop& desktop() { return desktop_; }
  ActivityPreferences& preferences() { return preferences_; }
  const TemporaryFolder& folder() const { return folder_; }

 private:
  TemporaryFolder folder_{"zenity"};
  desktop::AtspiDesktop desktop_;
  std::unique_ptr<LaunchedApplication> application_;
  std::optional<desktop::FrontApplication> front_;
  ActivityPreferences preferences_;
  bool ready_ = false;
};

std::unique_ptr<Zenity> notesWindow(const TemporaryFolder& notes) {
  writeFixtureFile(notes / "notes.txt", longNotes());
  return std::make_unique<Zenity>(std::vector<std::string>{"--text-info",
                                                           "--filename=" + (notes / "notes.txt").string(),
                                                           "--title=Long notes", "--width=700", "--height=500"});
}

class ZenityLongNotes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    notes_ = new TemporaryFolder("notes");
    window_ = notesWindow(*notes_).release();
  }
  static void TearDownTestSuite() {
    delete window_;
    delete notes_;
  }
  void SetUp() override { ASSERT_TRUE(window_->ready()) << "zenity did not come to the front"; }

  static TemporaryFolder* notes_;
  static Zenity* window_;
};
TemporaryFolder* ZenityLongNotes::notes_ = nullptr;
Zenity* ZenityLongNotes::window_ = nullptr;

TEST_F(ZenityLongNotes, ReadsTheLinesInViewAndNotThoseScrolledAway) {
  // Read once, as the recorder reads it, when the title says the window is ready.
  ASSERT_TRUE(waitForTitle(window_->desktop(), window_->pid(), "Long notes"));
  ActivityReadResult result = window_->read();
  ASSERT_TRUE(holds(result, 1)) << caseName(result.reason) << ": "
                                << (result.observation ? result.observation->text : "no observation");
  EXPECT_EQ(result.reason, Reason::capturing);
  EXPECT_TRUE(holds(result, 10));
  EXPECT_FALSE(holds(result, 60));
  EXPECT_FALSE(holds(result, noteLines));
  const auto& observation = present(result.observation);
  EXPECT_EQ(observation.windowTitle, "Long notes");
  EXPECT_EQ(observation.captureMethod, ActivityCaptureMethod::accessibility);
  EXPECT_EQ(observation.visibleRangeUnavailable, false);
  const auto& window = present(result.window);
  EXPECT_EQ(window.pid, window_->pid());
  EXPECT_EQ(window.validateCurrent(window_->desktop(), false), std::nullopt);

  // Scrolled to the end of the notes, the first lines are gone from view and the last ones show.
  const auto& bounds = window.bounds;
  ASSERT_EQ(runCommand({"xdotool", "mousemove", std::to_string(static_cast<int>(bounds.x + bounds.width / 2)),
                        std::to_string(static_cast<int>(bounds.y + bounds.height / 2)), "click", "--repeat", "150",
                        "--delay", "5", "5"}),
            0);
  ASSERT_TRUE(waitForScrolledToEnd(window_->pid()));
  result = window_->read();
  EXPECT_TRUE(holds(result, noteLines)) << (result.observation ? result.observation->text : "no observation");
  EXPECT_FALSE(holds(result, 1));
  EXPECT_FALSE(holds(result, 240));
}

TEST_F(ZenityLongNotes, NeverAsksTheDesktopAboutAnApplicationThatIsNotSelected) {
  window_->preferences().allowedAppIDs = {"org.example.Other"};
  CountingDesktop counting(window_->desktop());
  const auto result = window_->read(counting);
  window_->preferences().allowedAppIDs.clear();
  EXPECT_EQ(result.reason, Reason::notSelected);
  EXPECT_FALSE(result.observation);
  EXPECT_EQ(counting.calls(), 0);
}

TEST(ZenityPassword, FocusInThePasswordFieldIsSecureInput) {
  Zenity dialog({"--password", "--title=Secret"});
  ASSERT_TRUE(dialog.ready()) << "zenity did not come to the front";
  ASSERT_EQ(runCommand({"xdotool", "type", "--delay", "50", "hunter2"}), 0);
  // The typing has landed once the focus, asked of the desktop and not of the reader, is in the field.
  auto& desktop = dialog.desktop();
  ASSERT_TRUE(waitUntil([&] {
    const auto root = desktop.application(dialog.pid());
    const auto focused = root ? desktop.focusedElement(*root) : std::nullopt;
    return focused && desktop.inspect(*focused).role == desktop::Role::secureTextField;
  }));
  const ActivityReadResult result = dialog.read();
  EXPECT_EQ(result.reason, Reason::secureInput) << caseName(result.reason);
  EXPECT_FALSE(result.observation);
  EXPECT_FALSE(result.window);
}

// One zenity window that is read once, as the recorder reads it, once its title shows.
ActivityReadResult readOnce(std::vector<std::string> arguments, const std::string& title) {
  TemporaryFolder folder("zenity");
  arguments.insert(arguments.begin(), "zenity");
  arguments.push_back("--title=" + title);
  LaunchedApplication application(arguments, folder / "zenity.log");
  desktop::AtspiDesktop desktop;
  if (!waitForTitle(desktop, application.pid(), title)) return {};
  const auto front = present(desktop.frontApplication());
  ActivityPreferences preferences;
  preferences.allowedAppIDs = {present(front.bundleIdentifier)};
  return ActivityTextReader::read(desktop, front, preferences);
}

std::vector<std::string> blockTexts(const ActivityReadResult& result) {
  std::vector<std::string> texts;
  if (!result.observation || !result.observation->textEvidence) return texts;
  for (const auto& block : result.observation->textEvidence->blocks) texts.push_back(block.text);
  return texts;
}

TEST(ZenityForm, ReadsTheLabelsTopToBottom) {
  const auto result = readOnce(
      {"--forms", "--text=Tell us", "--add-entry=First field", "--add-entry=Second field", "--add-entry=Third field"},
      "Form");
  const auto texts = blockTexts(result);
  const auto at = [&](const std::string& text) { return std::find(texts.begin(), texts.end(), text) - texts.begin(); };
  ASSERT_LT(at("Third field"), static_cast<long>(texts.size())) << caseName(result.reason);
  EXPECT_LT(at("Tell us"), at("First field"));
  EXPECT_LT(at("First field"), at("Second field"));
  EXPECT_LT(at("Second field"), at("Third field"));
}

constexpr int listRows = 5000;

std::string rowName(int number) {
  char name[40];
  std::snprintf(name, sizeof(name), "Row %04d of the list", number);
  return name;
}

// The numbers of the rows a read holds, in the order read.
std::vector<int> rowsRead(const ActivityReadResult& result) {
  std::vector<int> rows;
  for (const auto& text : blockTexts(result)) {
    int number = 0;
    if (std::sscanf(text.c_str(), "Row %d of the list", &number) == 1) rows.push_back(number);
  }
  return rows;
}

// Every row from the first to the last read, once and in order.
bool isUnbroken(const std::vector<int>& rows) {
  for (std::size_t at = 1; at < rows.size(); ++at) {
    if (rows[at] != rows[at - 1] + 1) return false;
  }
  return !rows.empty();
}

TEST(ZenityList, ReadsTheRowsInViewOfALongListWithinItsBudget) {
  constexpr const char* title = "Long list";
  std::vector<std::string> arguments{"zenity",      "--list",       "--column=Name",
                                     "--width=500", "--height=400", std::string("--title=") + title};
  for (int number = 1; number <= listRows; ++number) arguments.push_back(rowName(number));
  TemporaryFolder folder("zenity");
  LaunchedApplication application(arguments, folder / "zenity.log");
  desktop::AtspiDesktop desktop;
  ASSERT_TRUE(waitForTitle(desktop, application.pid(), title));
  const auto front = present(desktop.frontApplication());
  ActivityPreferences preferences;
  preferences.allowedAppIDs = {present(front.bundleIdentifier)};
  const auto readRows = [&] {
    const double start = monotonicSeconds();
    const auto result = ActivityTextReader::read(desktop, front, preferences);
    EXPECT_LT(monotonicSeconds() - start, readBudgetSeconds);
    const auto& observation = present(result.observation);
    const auto& diagnostics = present(observation.captureDiagnostics);
    EXPECT_EQ(diagnostics.reasons, std::vector<ActivityCaptureGap>{}) << "a gap: the list was not read whole";
    EXPECT_LT(diagnostics.elapsedMilliseconds, 12000);
    return rowsRead(result);
  };

  const auto top = readRows();
  ASSERT_TRUE(isUnbroken(top)) << ::testing::PrintToString(top);
  EXPECT_EQ(top.front(), 1);
  EXPECT_LT(top.back(), 30);

  // Scrolled to its end, the list shows its last rows and none of its first.
  ASSERT_EQ(runCommand({"xdotool", "key", "End"}), 0);
  ASSERT_TRUE(waitForScrolledToEnd(application.pid()));
  const auto end = readRows();
  ASSERT_TRUE(isUnbroken(end)) << ::testing::PrintToString(end);
  EXPECT_EQ(end.back(), listRows);
  EXPECT_GT(end.front(), listRows - 30);
}

// A GTK window, 300 points wide, with one label too long for it that ends in an ellipsis.
constexpr const char* ellipsisWindow = R"(import gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk, Pango
window = Gtk.Window(title="Cut off")
window.set_default_size(300, 120)
label = Gtk.Label(label="The start of this message shows while the end of it lies beyond the window and is cut off")
label.set_ellipsize(Pango.EllipsizeMode.END)
window.add(label)
window.connect("destroy", Gtk.main_quit)
window.show_all()
Gtk.main()
)";

TEST(GtkEllipsis, LeavesOutThePartOfALabelThatIsCutOff) {
  TemporaryFolder folder("ellipsis");
  writeFixtureFile(folder / "window.py", ellipsisWindow);
  LaunchedApplication application({"python3", (folder / "window.py").string()}, folder / "window.log");
  desktop::AtspiDesktop desktop;
  ASSERT_TRUE(waitForTitle(desktop, application.pid(), "Cut off")) << "the window did not come to the front";
  const auto front = present(desktop.frontApplication());
  ActivityPreferences preferences;
  preferences.allowedAppIDs = {present(front.bundleIdentifier)};
  const auto result = ActivityTextReader::read(desktop, front, preferences);
  ASSERT_TRUE(result.observation) << caseName(result.reason);
  const auto& observation = present(result.observation);
  EXPECT_NE(observation.text.find("The start of"), std::string::npos) << observation.text;
  EXPECT_EQ(observation.text.find("cut off"), std::string::npos) << observation.text;
  EXPECT_EQ(observation.visibleRangeUnavailable, false);
}

TEST(Gtk4, SaysThatWhatShowsCouldNotBeVerified) {
  TemporaryFolder folder("gtk4");
  LaunchedApplication application({"gtk4-widget-factory"}, folder / "factory.log");
  desktop::AtspiDesktop desktop;
  ASSERT_TRUE(waitForTitle(desktop, application.pid(), "GTK Widget Factory")) << "the window did not come to the front";
  const auto front = present(desktop.frontApplication());
  ActivityPreferences preferences;
  preferences.allowedAppIDs = {present(front.bundleIdentifier)};
  const auto result = ActivityTextReader::read(desktop, front, preferences);
  const auto& observation = present(result.observation);
  EXPECT_EQ(observation.windowTitle, "GTK Widget Factory");
  EXPECT_EQ(observation.captureLimited, true) << caseName(result.reason);
  EXPECT_EQ(
      std::ranges::count(present(observation.captureDiagnostics).reasons, ActivityCaptureGap::unverifiedVisibility), 1);
}

// A read of the notes during which the application is made to stop or to quit, on the first page
// of children the walk reads. Each question to the desktop waits at most its time limit.
ActivityReadResult readInterruptedBy(int signal, Zenity& window, double& seconds) {
  CountingDesktop counting(window.desktop());
  bool sent = false;
  counting.changeChildren = [&](const desktop::Element&, std::optional<std::vector<desktop::Element>> page) {
    if (!sent) sent = ::kill(window.pid(), signal) == 0;
    return page;
  };
  const double start = monotonicSeconds();
  auto result = window.read(counting);
  seconds = monotonicSeconds() - start;
  EXPECT_TRUE(sent);
  return result;
}

TEST(ZenityInterrupted, AStoppedApplicationNeitherHangsNorEndsTheRead) {
  TemporaryFolder notes("notes");
  const auto window = notesWindow(notes);
  ASSERT_TRUE(window->ready()) << "zenity did not come to the front";
  ASSERT_TRUE(waitUntil([&] { return holds(window->read(), 1); }));
  double seconds = 0;
  const auto result = readInterruptedBy(SIGSTOP, *window, seconds);
  ::kill(window->pid(), SIGCONT);
  EXPECT_EQ(result.reason, Reason::windowChanged) << caseName(result.reason);
  EXPECT_FALSE(result.observation);
  EXPECT_LT(seconds, readBudgetSeconds);
  EXPECT_LT(present(present(result.metrics).scanDiagnostics).elapsedMilliseconds, readBudgetSeconds * 1000);

  // Stopped before the read starts, its window cannot be found.
  ::kill(window->pid(), SIGSTOP);
  const double start = monotonicSeconds();
  const auto frozen = window->read();
  const double frozenSeconds = monotonicSeconds() - start;
  ::kill(window->pid(), SIGCONT);
  EXPECT_EQ(frozen.reason, Reason::noWindow) << caseName(frozen.reason);
  EXPECT_LT(frozenSeconds, readBudgetSeconds);
}

TEST(ZenityInterrupted, AnApplicationThatQuitsDuringTheReadEndsItAtOnce) {
  TemporaryFolder notes("notes");
  const auto window = notesWindow(notes);
  ASSERT_TRUE(window->ready()) << "zenity did not come to the front";
  ASSERT_TRUE(waitUntil([&] { return holds(window->read(), 1); }));
  double seconds = 0;
  const auto result = readInterruptedBy(SIGTERM, *window, seconds);
  EXPECT_EQ(result.reason, Reason::windowChanged) << caseName(result.reason);
  EXPECT_FALSE(result.observation);
  EXPECT_LT(seconds, readBudgetSeconds);
}

}  // namespace
}  // namespace tessaryn::testing
