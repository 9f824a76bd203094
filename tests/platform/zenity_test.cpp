// The desktop layer against a real GTK application: zenity's text window, its password dialog and its file chooser.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "support/desktop/launched_application.hpp"
#include "support/desktop/live_desktop.hpp"
#include "support/desktop/visible_range.hpp"
#include "support/present.hpp"
#include "support/temporary_folder.hpp"
#include "tessaryn/platform/desktop/linux/atspi_desktop.hpp"

namespace tessaryn::testing {
namespace {

using desktop::Role;

// One emoji, so that code points and UTF-16 units differ after it.
constexpr const char* notesText = "Hello text window\nsecond line with emoji \xF0\x9F\x98\x80 here\n";
// Where the emoji and the letter after it lie, in UTF-16 units.
constexpr int emojiOffset = 41;
constexpr int letterAfterEmojiOffset = 44;

// One zenity window for the tests of a suite, with the desktop that reads it.
class ZenityWindow {
 public:
  explicit ZenityWindow(std::vector<std::string> arguments,
                        desktop::AtspiDesktop::Options options = desktop::AtspiDesktop::defaultOptions())
      : desktop_(std::move(options)) {
    arguments.insert(arguments.begin(), "zenity");
    application_ = std::make_unique<LaunchedApplication>(arguments, folder_ / "zenity.log");
    const pid_t pid = application_->pid();
    ready_ = waitUntil([&] {
      const auto front = desktop_.frontApplication();
      if (!front || front->pid != pid) return false;
      root_ = desktop_.application(pid);
      return root_ && desktop_.focusedWindow(*root_);
    });
  }

  desktop::AtspiDesktop& desktop() { return desktop_; }
  const desktop::Element& root() const { return testing::present(root_); }
  pid_t pid() const { return application_->pid(); }
  bool ready() const { return ready_; }
  const TemporaryFolder& folder() const { return folder_; }

 private:
  TemporaryFolder folder_{"zenity"};
  desktop::AtspiDesktop desktop_;
  std::unique_ptr<LaunchedApplication> application_;
  std::optional<desktop::Element> root_;
  bool ready_ = false;
};

class ZenityTextWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    TemporaryFolder notes("notes");
    writeFixtureFile(notes / "notes.txt", notesText);
    window_ = new ZenityWindow({"--text-info", "--filename=" + (notes / "notes.txt").string(), "--title=Notes",
                                "--width=600", "--height=400"});
  }
  static void TearDownTestSuite() {
    delete window_;
    window_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(window_->ready()) << "zenity did not come to the front"; }

  static ZenityWindow* window_;
};
ZenityWindow* ZenityTextWindow::window_ = nullptr;

TEST_F(ZenityTextWindow, IsTheFrontApplicationWithItsWindow) {
  auto& desktop = window_->desktop();
  const auto front = testing::present(desktop.frontApplication());
  EXPECT_EQ(front.pid, window_->pid());
  EXPECT_EQ(front.bundleIdentifier, "Zenity");
  EXPECT_EQ(front.name, "Zenity");

  const auto window = testing::present(desktop.focusedWindow(window_->root()));
  EXPECT_EQ(desktop.mainWindow(window_->root()), window);
  const auto info = desktop.inspect(window);
  EXPECT_EQ(info.role, Role::window);
  EXPECT_FALSE(info.hidden);
  EXPECT_GE(testing::present(info.frame).width, 300);
  EXPECT_EQ(desktop.string(window, desktop::StringAttribute::title), "Notes");
  EXPECT_EQ(desktop.parent(window), window_->root());
  EXPECT_EQ(desktop.inspect(window_->root()).role, Role::application);
}

// The session's data folders hold an entry that starts zenity: the window is named by that entry,
// and the entry's facts reach the capture policy.
TEST(ZenityEntry, NamesTheWindowByTheEntryThatStartsItsProgram) {
  TemporaryFolder data("data");
  writeFixtureFile(data / "applications/org.example.Dialogs.desktop",
                   "[Desktop Entry]\nName=Dialogs\nExec=zenity %U\nCategories=Utility;Security;\n");
  auto options = desktop::AtspiDesktop::defaultOptions();
  options.environment["XDG_DATA_DIRS"] = data.path().string();
  options.environment["XDG_DATA_HOME"] = (data / "home").string();
  ZenityWindow window({"--info", "--text=Entry", "--title=Entry"}, std::move(options));
  ASSERT_TRUE(window.ready()) << "zenity did not come to the front";
  const auto front = testing::present(window.desktop().frontApplication());
  EXPECT_EQ(front.bundleIdentifier, "org.example.Dialogs");
  EXPECT_EQ(front.name, "Dialogs");
  EXPECT_EQ(testing::present(front.entry).categories, (std::vector<std::string>{"Utility", "Security"}));
}

TEST_F(ZenityTextWindow, ReadOnlyTextViewIsAVerifiedTextAreaInUtf16) {
  auto& desktop = window_->desktop();
  const auto window = testing::present(desktop.focusedWindow(window_->root()));
  const auto walk = walkTree(desktop, window);
  const auto area = testing::present(firstWithRole(walk, Role::textArea));
  EXPECT_FALSE(area.info.editable);
  EXPECT_EQ(area.info.valueSettable, false);
  EXPECT_EQ(area.value, notesText);
  const auto areaFrame = testing::present(area.info.frame);

  const int length = 49;  // UTF-16 units of the notes: the emoji takes two.
  EXPECT_EQ(visibleRangeOf(desktop, area.element, testing::present(desktop.inspect(window).frame)),
            (desktop::TextRange{0, length}));
  EXPECT_EQ(desktop.stringForRange(area.element, {emojiOffset, 2}), "\xF0\x9F\x98\x80");
  EXPECT_EQ(desktop.stringForRange(area.element, {emojiOffset + 3, 4}), "here");
  EXPECT_FALSE(desktop.stringForRange(area.element, {emojiOffset, 1})) << "half of a surrogate pair";
  EXPECT_FALSE(desktop.stringForRange(area.element, {length - 1, 2})) << "past the end";

  const auto letter = testing::present(desktop.boundsForRange(area.element, {letterAfterEmojiOffset, 1}));
  EXPECT_TRUE(areaFrame.contains(letter));
  const desktop::Point middle{letter.x + letter.width / 2, letter.y + letter.height / 2};
  EXPECT_EQ(desktop.rangeForPosition(area.element, middle), (desktop::TextRange{letterAfterEmojiOffset, 1}));
}

TEST_F(ZenityTextWindow, ClippedTextAreaReadsTheCharactersAtItsVisibleCorners) {
  auto& desktop = window_->desktop();
  const auto window = testing::present(desktop.focusedWindow(window_->root()));
  const auto area = testing::present(firstWithRole(walkTree(desktop, window), Role::textArea));
  const auto areaFrame = testing::present(area.info.frame);
  const auto secondLine = testing::present(desktop.boundsForRange(area.element, {18, 6}));
  // Only the middle of the second line shows through this area.
  const desktop::Rect clip{areaFrame.x, secondLine.y + 2, areaFrame.width, secondLine.height - 4};
  const auto visible = testing::present(visibleRangeOf(desktop, area.element, clip));
  EXPECT_EQ(visible.location, 18);
  EXPECT_GE(visible.end(), letterAfterEmojiOffset);
  EXPECT_LE(visible.end(), 49);
}

// The file chooser keeps a column of times that it does not show, with cells of no width: those
// cells are hidden, so that nothing showing is left without a place to tell whether it shows.
TEST(ZenityFileChooser, EverythingShowingHasAPlace) {
  TemporaryFolder files("files");
  for (const char* name : {"alpha.txt", "beta.txt", "gamma.txt"}) writeFixtureFile(files / name, "x");
  ZenityWindow chooser({"--file-selection", "--title=Choose", "--filename=" + (files / "alpha.txt").string()});
  ASSERT_TRUE(chooser.ready()) << "zenity did not come to the front";
  auto& desktop = chooser.desktop();
  const auto window = testing::present(desktop.focusedWindow(chooser.root()));
  std::vector<WalkedElement> walk;
  ASSERT_TRUE(waitUntil([&] {
    walk = walkTree(desktop, window);
    return std::ranges::any_of(walk, [](const WalkedElement& walked) { return walked.title == "beta.txt"; });
  })) << "the chooser did not list the folder";
  for (const auto& walked : walk) {
    EXPECT_TRUE(walked.info.hidden || walked.info.frame) << "showing without a place: '" << walked.title << "'";
  }
}

// A list long enough that the desktop finds its rows in view by searching, in two columns.
constexpr int listRows = 400;

std::string rowName(int number) { return "Row " + std::to_string(number) + " of the list"; }

// The children of the walked element at `parent`, in the walk's order.
std::vector<WalkedElement> childrenInWalk(const std::vector<WalkedElement>& walk, std::size_t parent) {
  std::vector<WalkedElement> children;
  for (std::size_t at = parent + 1; at < walk.size() && walk[at].depth > walk[parent].depth; ++at) {
    if (walk[at].depth == walk[parent].depth + 1) children.push_back(walk[at]);
  }
  return children;
}

// The table's children in view, found by searching, are exactly those that a look at every child
// finds inside the visible part of the table: its headers and the cells of the rows in view.
void expectChildrenInViewAsEveryChildSays(desktop::AtspiDesktop& desktop, const desktop::Element& window,
                                          const std::string& rowInView) {
  const auto walk = walkTree(desktop, window);
  const auto cell = std::ranges::find_if(walk, [](const WalkedElement& walked) { return walked.title == rowName(1); });
  ASSERT_NE(cell, walk.end()) << "the list was not walked";
  std::size_t table = static_cast<std::size_t>(cell - walk.begin());
  while (walk[table].depth >= cell->depth) --table;
  std::size_t scrollArea = table;
  while (scrollArea > 0 && walk[scrollArea].info.role != Role::scrollArea) --scrollArea;
  const auto area = testing::present(
      desktop::intersection(testing::present(walk[table].info.frame), testing::present(walk[scrollArea].info.frame)));

  std::vector<desktop::Element> expected;
  std::vector<std::string> titles;
  for (const auto& child : childrenInWalk(walk, table)) {
    if (!child.info.frame || !desktop::intersection(*child.info.frame, area)) continue;
    expected.push_back(child.element);
    titles.push_back(child.title);
  }
  ASSERT_NE(std::ranges::find(titles, rowInView), titles.end())
      << "the row is not in view: " << (titles.empty() ? "none" : titles.front() + " to " + titles.back());
  EXPECT_EQ(desktop.visibleChildren(walk[table].element, area), expected);
}

TEST(ZenityList, GivesAsChildrenInViewTheHeadersAndTheRowsThatShow) {
  std::vector<std::string> arguments{"--list",       "--column=Name", "--column=Number",
                                     "--title=Rows", "--width=500",   "--height=400"};
  for (int number = 1; number <= listRows; ++number) {
    arguments.push_back(rowName(number));
    arguments.push_back(std::to_string(number));
  }
  ZenityWindow list(arguments);
  ASSERT_TRUE(list.ready()) << "zenity did not come to the front";
  auto& desktop = list.desktop();
  const auto window = testing::present(desktop.focusedWindow(list.root()));
  expectChildrenInViewAsEveryChildSays(desktop, window, rowName(1));

  // At the end of the list, the search runs the other way.
  ASSERT_EQ(runCommand({"xdotool", "key", "End"}), 0);
  ASSERT_TRUE(waitForScrolledToEnd(list.pid()));
  expectChildrenInViewAsEveryChildSays(desktop, window, rowName(listRows));
}

class ZenityPasswordDialog : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { dialog_ = new ZenityWindow({"--password", "--title=Secret"}); }
  static void TearDownTestSuite() {
    delete dialog_;
    dialog_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(dialog_->ready()) << "zenity did not come to the front"; }

  static ZenityWindow* dialog_;
};
ZenityWindow* ZenityPasswordDialog::dialog_ = nullptr;

TEST_F(ZenityPasswordDialog, FocusIsAProtectedSecureFieldBelowItsWindow) {
  auto& desktop = dialog_->desktop();
  std::optional<desktop::Element> focused;
  ASSERT_TRUE(waitUntil([&] { return (focused = desktop.focusedElement(dialog_->root())).has_value(); }));
  const auto info = desktop.inspect(testing::present(focused));
  EXPECT_EQ(info.role, Role::secureTextField);
  EXPECT_TRUE(info.protectedContent);
  EXPECT_TRUE(info.editable);
  EXPECT_TRUE(info.focused);

  // Up from the field, the dialog is reached in a few steps, the unnamed fillers passed over.
  std::optional<desktop::Element> above = focused;
  int steps = 0;
  while (above && desktop.inspect(*above).role != Role::window && steps < 12) {
    above = desktop.parent(*above);
    ++steps;
  }
  EXPECT_EQ(desktop.inspect(testing::present(above)).role, Role::window);
  EXPECT_LE(steps, 2);
}

TEST_F(ZenityPasswordDialog, ObserverHearsTheFocusMove) {
  auto& desktop = dialog_->desktop();
  const desktop::NotificationKind kinds[] = {desktop::NotificationKind::focusChanged};
  const auto observer = desktop.observe(dialog_->root(), kinds, std::nullopt);
  ASSERT_EQ(runCommand({"xdotool", "key", "Tab"}), 0);
  std::optional<desktop::Notification> heard;
  ASSERT_TRUE(waitUntil([&] {
    heard = observer->next(Deadline::after(1), {});
    return heard.has_value();
  }));
  const auto& notification = testing::present(heard);
  EXPECT_EQ(notification.kind, desktop::NotificationKind::focusChanged);
  EXPECT_EQ(notification.element.busName, dialog_->root().busName);
  EXPECT_EQ(desktop.focusedElement(dialog_->root()), notification.element);
}

}  // namespace
}  // namespace tessaryn::testing
