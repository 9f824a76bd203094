#include "tessaryn/capture/text_reader.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <numeric>
#include <thread>

#include "capture/counting_desktop.hpp"
#include "capture/memory_windows.hpp"

namespace tessaryn {
namespace {

using desktop::Element;
using desktop::Rect;
using desktop::Role;
using desktop::Subrole;
using testing::blockTexts;
using testing::CountingDesktop;
using testing::listsGap;
using testing::MemoryApplication;
using testing::MemoryElement;
using testing::present;
using testing::readAnywhere;
using Reason = ActivityCaptureReason;

TEST(ActivityTextReader, RefusesApplicationsBeforeAskingTheDesktopAnything) {
  struct Case {
    std::optional<std::string> identifier;
    bool allowed;
    Reason reason;
  };
  const Case cases[] = {
      {std::nullopt, true, Reason::unsupportedApp},
      {"with space", true, Reason::unsupportedApp},
      {"org.keepassxc.KeePassXC", true, Reason::passwordManager},
      {"org.gnome.seahorse.Application", true, Reason::passwordManager},
      {"org.tessaryn.Recorder", true, Reason::recorderApp},
      {"org.example.Notes", false, Reason::notSelected},
  };
  for (const auto& [identifier, allowed, reason] : cases) {
    MemoryApplication app(identifier);
    app.label(app.window, testing::firstSentence, {10, 10, 900, 20});
    if (!allowed) app.preferences.allowedAppIDs.clear();
    CountingDesktop counting(app.desktop);
    const auto front = app.front();
    const auto result = ActivityTextReader::read(counting, front, app.preferences);
    EXPECT_EQ(result.reason, reason) << identifier.value_or("no identifier");
    EXPECT_FALSE(result.observation);
    EXPECT_FALSE(result.metrics);
    EXPECT_FALSE(result.window);
    EXPECT_EQ(counting.calls(), 0) << identifier.value_or("no identifier");
  }
}

TEST(ActivityTextReader, RefusesAKeeperOfSecretsByItsDesktopEntryWhateverTheUserAllowed) {
  const ActivityApplicationEntry entries[] = {
      {.name = "Vault", .categories = {"Utility", "Security"}},
      {.name = "Keeper", .comment = "Keep your passwords safe"},
      {.name = "Authenticator", .comment = "Generate two-factor codes"},
  };
  for (const auto& entry : entries) {
    MemoryApplication app("org.example.Vault");
    app.label(app.window, testing::firstSentence, {10, 10, 900, 20});
    app.desktop.setApplicationEntry(app.pid, entry);
    CountingDesktop counting(app.desktop);
    const auto front = app.front();
    const auto result = ActivityTextReader::read(counting, front, app.preferences);
    EXPECT_EQ(result.reason, Reason::passwordManager) << entry.name;
    EXPECT_FALSE(result.observation);
    EXPECT_EQ(counting.calls(), 0) << entry.name;
  }
  MemoryApplication viewer("org.example.Viewer");
  viewer.label(viewer.window, testing::firstSentence, {10, 10, 900, 20});
  viewer.desktop.setApplicationEntry(viewer.pid, {.name = "Viewer", .categories = {"Office", "Viewer"}});
  EXPECT_TRUE(viewer.read().observation) << "an ordinary application is still read";
}

// The other entries of the window's program: those it could be must each be allowed, since only a
// class that any client may write chose among them, and none of them may keep secrets.
TEST(ActivityTextReader, ReadsAWindowOnlyWhereItMayBeReadAsEveryApplicationOfItsProgram) {
  using desktop::ProgramEntry;
  struct Case {
    const char* what;
    std::vector<ProgramEntry> others;
    std::vector<std::string> alsoAllowed;
    std::optional<Reason> refusal;
  };
  const Case cases[] = {
      {"another application it could be, not allowed", {{"org.example.Sheets", {}, true}}, {}, Reason::unsupportedApp},
      {"another application it could be, allowed too", {{"org.example.Sheets", {}, true}}, {"org.example.Sheets"}, {}},
      {"an entry that only speaks of the program", {{"org.example.Sheets", {}, false}}, {}, {}},
      {"an entry without identifier that it could be", {{std::nullopt, {}, true}}, {}, Reason::unsupportedApp},
      {"an entry of the program in the Security category",
       {{"org.example.Vault", {.name = "Vault", .categories = {"Security"}}, false}},
       {"org.example.Vault"},
       Reason::passwordManager},
      {"an entry of a password manager's identifier",
       {{"org.keepassxc.KeePassXC", {}, true}},
       {"org.keepassxc.KeePassXC"},
       Reason::passwordManager},
      {"an entry without identifier that speaks of passwords",
       {{std::nullopt, {.comment = "Keep your passwords safe"}, false}},
       {},
       Reason::passwordManager},
  };
  for (const auto& [what, others, alsoAllowed, refusal] : cases) {
    MemoryApplication app("org.example.Letters");
    app.label(app.window, testing::firstSentence, {10, 10, 900, 20});
    std::ranges::copy(alsoAllowed, std::back_inserter(app.preferences.allowedAppIDs));
    auto front = app.front();
    front.otherEntries = others;
    CountingDesktop counting(app.desktop);
    const auto result = ActivityTextReader::read(counting, front, app.preferences);
    EXPECT_EQ(result.observation.has_value(), !refusal) << what;
    if (refusal) {
      EXPECT_EQ(result.reason, *refusal) << what;
      EXPECT_EQ(counting.calls(), 0) << what;
    }
  }
}

TEST(ActivityTextReader, ReadsOnlyWhatShowsOfAWindowAndNothingTyped) {
  MemoryApplication app;
  auto& desktop = app.desktop;
  const Element scroll = desktop.add(
      app.window, {.role = Role::scrollArea, .subrole = Subrole::landmarkMain, .frame = Rect{0, 100, 1000, 600}});
  app.label(scroll, testing::firstSentence, {10, 120, 900, 20});
  app.label(scroll, testing::secondSentence, {10, 160, 900, 20});
  app.label(scroll, "Scrolled below the view.", {10, 900, 900, 20});
  desktop.add(scroll,
              {.role = Role::staticText, .value = "Hidden words.", .hidden = true, .frame = Rect{10, 180, 9, 9}});
  desktop.add(scroll,
              {.role = Role::textField, .value = "typed secret", .editable = true, .frame = Rect{10, 200, 300, 20}});
  desktop.add(scroll, {.role = Role::secureTextField,
                       .value = "hunter2",
                       .editable = true,
                       .protectedContent = true,
                       .frame = Rect{10, 240, 300, 20}});
  const Element editable =
      desktop.add(scroll, {.role = Role::group, .editable = true, .frame = Rect{10, 260, 300, 20}});
  app.label(editable, "Words in an editable section.", {10, 260, 300, 20});
  desktop.add(scroll, {.role = Role::textArea,
                       .value = "A draft the user is typing.",
                       .editable = true,
                       .valueSettable = true,
                       .frame = Rect{10, 280, 300, 20}});
  desktop.add(scroll, {.role = Role::textArea,
                       .value = "Visible part of the log.\nScrolled away part of the log.\n",
                       .valueSettable = false,
                       .frame = Rect{0, 400, 1000, 1000},
                       .visibleRange = desktop::TextRange{0, 25}});

  const auto result = app.read();
  EXPECT_EQ(result.reason, Reason::capturing);
  EXPECT_EQ(blockTexts(result),
            (std::vector<std::string>{testing::firstSentence, testing::secondSentence, "Visible part of the log.\n"}));
  for (const char* never :
       {"Scrolled below", "Hidden words", "typed secret", "hunter2", "editable section", "A draft", "Scrolled away"}) {
    EXPECT_FALSE(readAnywhere(result, never)) << never;
  }
  const auto& observation = present(result.observation);
  EXPECT_EQ(observation.bundleID, "org.example.Notes");
  EXPECT_EQ(observation.appName, "Notes");
  EXPECT_EQ(observation.windowTitle, "Notes window");
  EXPECT_EQ(observation.captureMethod, ActivityCaptureMethod::accessibility);
  EXPECT_EQ(observation.captureLimited, false);
  EXPECT_EQ(observation.visibleRangeUnavailable, false);
  EXPECT_EQ(present(observation.textEvidence).blocks.front().region, ActivityContentRegion::main);

  const auto& window = present(result.window);
  EXPECT_EQ(window.element, app.window);
  EXPECT_EQ(window.pid, app.pid);
  EXPECT_EQ(window.bounds, testing::windowFrame);
  EXPECT_EQ(window.title, "Notes window");
  EXPECT_EQ(window.contentBounds, (Rect{0, 100, 1000, 600}));
  EXPECT_EQ(window.contentRegion, "AXLandmarkMain");
  const auto& metrics = present(result.metrics);
  EXPECT_EQ(metrics.unmappedTextNodes, 0);
  EXPECT_EQ(metrics.missingGeometry, 0);
  EXPECT_FALSE(metrics.bounded);
  EXPECT_EQ(metrics.scanDiagnostics, observation.captureDiagnostics);
  EXPECT_GT(present(present(metrics.scanDiagnostics).residentBytesPeak), 0);
}

TEST(ActivityTextReader, AsksForEachElementOnceAndReadsLongListsInPages) {
  MemoryApplication app;
  const Element list = app.desktop.add(app.window, {.role = Role::list, .frame = Rect{0, 0, 1000, 800}});
  std::vector<Element> items;
  items.reserve(130);
  for (int index = 0; index < 130; ++index) {
    items.push_back(app.label(list, "Item " + std::to_string(index), {10, 5.0 * index, 300, 5}));
  }
  const auto result = app.read();
  const auto texts = blockTexts(result);
  ASSERT_EQ(texts.size(), 130U);
  EXPECT_EQ(texts.front(), "Item 0");
  EXPECT_EQ(texts.back(), "Item 129");
  EXPECT_EQ(present(present(result.observation).captureDiagnostics).childPages, 1 + 3 + 130);
  for (const auto& item : items) EXPECT_EQ(app.desktop.inspections(item), 1);
  EXPECT_EQ(app.desktop.inspections(list), 1);
  // The desktop finds any page only by reading the whole list, so the list is read once.
  EXPECT_EQ(app.desktop.childReads(list), 1);
}

TEST(ActivityTextReader, GivesMetadataOnlyForWindowsItCannotRead) {
  {
    MemoryApplication app;
    app.desktop.remove(app.window);
    const auto result = app.read();
    EXPECT_EQ(result.reason, Reason::noWindow);
    const auto& observation = present(result.observation);
    EXPECT_EQ(observation.windowTitle, "");
    EXPECT_EQ(observation.text, "");
    EXPECT_FALSE(observation.captureMethod);
    EXPECT_FALSE(result.metrics);
    EXPECT_FALSE(result.window);
  }
  {
    MemoryApplication app;
    app.desktop.element(app.window).frame = Rect{0, 0, 0, 800};
    EXPECT_EQ(app.read().reason, Reason::unreadableWindow);
    app.desktop.element(app.window).unreadable = true;
    const auto result = app.read();
    EXPECT_EQ(result.reason, Reason::unreadableWindow);
    EXPECT_TRUE(result.observation);
  }
}

// The focus sits at the bottom of a chain of groups; the secure field is `distance` elements above.
ActivityReadResult readWithSecureFieldAbove(int distance) {
  MemoryApplication app;
  app.label(app.window, testing::firstSentence, {10, 10, 900, 20});
  Element above = app.desktop.add(app.window, {.role = Role::secureTextField, .frame = Rect{10, 40, 300, 20}});
  for (int level = 0; level < distance; ++level) {
    above = app.desktop.add(above, {.role = Role::group, .frame = Rect{10, 40, 300, 20}});
  }
  app.desktop.setFocusedElement(app.application, above);
  return app.read();
}

TEST(ActivityTextReader, NeverReadsWhileSecretInputHasTheFocus) {
  EXPECT_EQ(readWithSecureFieldAbove(0).reason, Reason::secureInput);
  const auto near = readWithSecureFieldAbove(11);
  EXPECT_EQ(near.reason, Reason::secureInput);
  EXPECT_FALSE(near.observation);
  EXPECT_NE(readWithSecureFieldAbove(12).reason, Reason::secureInput) << "12 elements up is beyond the walk";

  MemoryApplication guarded;
  guarded.label(guarded.window, testing::firstSentence, {10, 10, 900, 20});
  guarded.desktop.element(guarded.window).protectedContent = true;
  const auto refused = guarded.read();
  EXPECT_EQ(refused.reason, Reason::secureInput) << "a window that holds protected content";
  EXPECT_FALSE(refused.observation);
}

TEST(ActivityTextReader, AbandonsAReadWhenSecretInputTakesTheFocusDuringIt) {
  MemoryApplication app;
  app.label(app.window, testing::firstSentence, {10, 10, 900, 20});
  const Element secret = app.desktop.add(app.window, {.role = Role::secureTextField, .frame = Rect{10, 40, 300, 20}});
  CountingDesktop counting(app.desktop);
  bool walked = false;
  counting.changeChildren = [&](const Element& parent, std::optional<std::vector<Element>> children) {
    if (parent == app.window) {
      walked = true;
      app.desktop.setFocusedElement(app.application, secret);
    }
    return children;
  };
  const auto result = ActivityTextReader::read(counting, app.front(), app.preferences);
  ASSERT_TRUE(walked) << "the focus moved before the walk";
  EXPECT_EQ(result.reason, Reason::secureInput);
  EXPECT_FALSE(result.observation);
  EXPECT_FALSE(result.window);
}

TEST(ActivityTextReader, AbandonsAReadWhenSecretInputTakesTheFocusAfterTheWalksCheck) {
  MemoryApplication app;
  app.label(app.window, testing::firstSentence, {10, 10, 900, 20});
  const Element secret = app.desktop.add(app.window, {.role = Role::secureTextField, .frame = Rect{10, 40, 300, 20}});
  CountingDesktop counting(app.desktop);
  // The focus is read before the walk and once after it; it moves just after that second answer.
  int focusReads = 0;
  counting.afterFocusRead = [&] {
    if (++focusReads == 2) app.desktop.setFocusedElement(app.application, secret);
  };
  const auto result = ActivityTextReader::read(counting, app.front(), app.preferences);
  ASSERT_GE(focusReads, 2);
  EXPECT_EQ(result.reason, Reason::windowChanged);
  EXPECT_FALSE(result.observation);
  EXPECT_FALSE(result.window);
}

// A browser known by its Linux name, with an address bar and a page.
struct MemoryBrowser : MemoryApplication {
  MemoryBrowser() : MemoryApplication("chromium") {
    preferences.allowedAppIDs = {"org.chromium.Chromium"};
    toolbar = desktop.add(window, {.role = Role::toolbar, .frame = Rect{0, 0, 1000, 60}});
    addressBar = desktop.add(toolbar, {.role = Role::textField,
                                       .value = "https://example.com/page",
                                       .editable = true,
                                       .frame = Rect{100, 10, 800, 40}});
    label(toolbar, "Tab title in the strip", {10, 10, 80, 20});
    page = desktop.add(window, {.role = Role::webArea,
                                .title = "Example page",
                                .url = "https://example.com/page?utm_source=mail",
                                .frame = Rect{0, 60, 1000, 740}});
    const Element navigation = desktop.add(
        page, {.role = Role::group, .subrole = Subrole::landmarkNavigation, .frame = Rect{0, 60, 1000, 40}});
    label(navigation, "Home", {10, 70, 60, 20});
    const Element main =
        desktop.add(page, {.role = Role::group, .subrole = Subrole::landmarkMain, .frame = Rect{0, 100, 1000, 700}});
    paragraph = label(main, testing::firstSentence, {10, 120, 900, 20});
    label(main, testing::secondSentence, {10, 150, 900, 20});
  }

  Element toolbar, addressBar, page, paragraph;
};

TEST(ActivityTextReader, ReadsABrowserOnlyWithTheFocusInItsPage) {
  MemoryBrowser browser;
  browser.desktop.setFocusedElement(browser.application, browser.addressBar);
  const auto outside = browser.read();
  EXPECT_EQ(outside.reason, Reason::browserInterface);
  EXPECT_EQ(present(outside.observation).bundleID, "org.chromium.Chromium");
  EXPECT_EQ(present(outside.observation).text, "");

  browser.desktop.setFocusedElement(browser.application, browser.paragraph);
  const auto inside = browser.read();
  EXPECT_EQ(inside.reason, Reason::capturing);
  EXPECT_EQ(blockTexts(inside), (std::vector<std::string>{"Home", testing::firstSentence, testing::secondSentence}));
  const auto& observation = present(inside.observation);
  const auto& blocks = present(observation.textEvidence).blocks;
  EXPECT_EQ(blocks[0].region, ActivityContentRegion::navigation);
  EXPECT_EQ(blocks[1].region, ActivityContentRegion::main);
  const auto& context = present(blocks[1].documentContext);
  EXPECT_EQ(context.title, "Example page");
  EXPECT_EQ(context.locator, "https://example.com/page");
  const auto& references = present(observation.sourceReferences);
  ASSERT_EQ(references.size(), 1U);
  EXPECT_EQ(references[0].locator, "https://example.com/page");
  EXPECT_EQ(references[0].appID, "org.chromium.Chromium");
  EXPECT_FALSE(observation.sourceReferencesLimited);
  const auto& window = present(inside.window);
  ASSERT_EQ(window.sourceLocations.size(), 1U);
  EXPECT_EQ(window.sourceLocations[0].attribute, "AXURL");
  EXPECT_EQ(window.contentRegion, "AXWebArea");
}

TEST(ActivityTextReader, LooksUpTheAddressesOfSevenDocumentsAtMost) {
  MemoryApplication app;
  for (int index = 0; index < 9; ++index) {
    const Element page = app.desktop.add(app.window, {.role = Role::webArea,
                                                      .title = "Page " + std::to_string(index),
                                                      .url = "https://example.com/" + std::to_string(index),
                                                      .frame = Rect{0, 80.0 * index, 1000, 80}});
    app.label(page, testing::firstSentence, {10, 80.0 * index + 10, 900, 20});
  }
  const auto result = app.read();
  const auto& window = present(result.window);
  EXPECT_EQ(window.sourceLocations.size(), 7U);
  EXPECT_EQ(window.documentTitles.size(), 9U);
  EXPECT_EQ(window.documentTitles.back().title, "Page 8");
  const auto& observation = present(result.observation);
  EXPECT_EQ(present(observation.sourceReferences).size(), 4U);
  EXPECT_EQ(observation.sourceReferencesLimited, true);
  const auto& last = present(present(observation.textEvidence).blocks.back().documentContext);
  EXPECT_EQ(last.title, "Page 8");
  EXPECT_FALSE(last.locator);
}

TEST(ActivityTextReader, NamesAWindowsFileAndLeavesAChatsOwnFramesUntitled) {
  MemoryApplication app("com.openai.chat");
  app.desktop.element(app.window).url = "/home/user/My notes.txt";
  const Element frame = app.desktop.add(app.window, {.role = Role::webArea,
                                                     .title = "Conversation frame",
                                                     .url = "https://chat.example.com/c/1",
                                                     .frame = Rect{0, 0, 1000, 800}});
  app.label(frame, testing::firstSentence, {10, 10, 900, 20});
  const auto result = app.read();
  const auto& window = present(result.window);
  ASSERT_EQ(window.sourceLocations.size(), 2U);
  EXPECT_EQ(window.sourceLocations[0].attribute, "AXDocument");
  EXPECT_EQ(window.sourceLocations[0].locator, "file:///home/user/My%20notes.txt");
  EXPECT_EQ(window.sourceLocations[1].attribute, "AXURL");
  ASSERT_EQ(window.documentTitles.size(), 1U);
  EXPECT_EQ(window.documentTitles[0].title, "Conversation frame");
  const auto& context = present(present(present(result.observation).textEvidence).blocks[0].documentContext);
  EXPECT_EQ(context.title, "");
  EXPECT_FALSE(context.locator);
  EXPECT_EQ(context.id, std::to_string(app.pid) + ":" + std::to_string(std::hash<Element>{}(frame)));
}

TEST(ActivityTextReader, ReadsAFormTopToBottomWhateverOrderItsToolkitListsIt) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, Rect>> listed;  // In the order the toolkit lists them.
    std::vector<std::string> read;
  };
  const Case cases[] = {
      {"listed last one first",
       {{"Third", {10, 200, 100, 20}}, {"Second", {10, 100, 100, 20}}, {"First", {10, 0, 100, 20}}},
       {"First", "Second", "Third"}},
      {"a right-to-left row in its logical order",
       {{"\u05E9\u05DD", {800, 10, 100, 20}}, {"\u05D9\u05E9\u05E8\u05D0\u05DC", {500, 10, 200, 20}}},
       {"\u05E9\u05DD", "\u05D9\u05E9\u05E8\u05D0\u05DC"}},
      {"one row listed right to left", {{"Right", {300, 10, 100, 20}}, {"Left", {10, 10, 100, 20}}}, {"Right", "Left"}},
      {"a grid of two rows listed last one first",
       {{"Field two", {300, 100, 100, 20}},
        {"Label two", {10, 100, 100, 20}},
        {"Field one", {300, 10, 100, 20}},
        {"Label one", {10, 10, 100, 20}}},
       {"Label one", "Field one", "Label two", "Field two"}},
      {"listed in order", {{"Top", {10, 0, 100, 20}}, {"Bottom", {10, 100, 100, 20}}}, {"Top", "Bottom"}},
      {"neither way",
       {{"Middle", {10, 100, 100, 20}}, {"Top", {10, 0, 100, 20}}, {"Bottom", {10, 200, 100, 20}}},
       {"Middle", "Top", "Bottom"}},
  };
  for (const auto& test : cases) {
    MemoryApplication app;
    const Element form = app.desktop.add(app.window, {.role = Role::group, .frame = Rect{0, 0, 1000, 800}});
    for (const auto& [text, frame] : test.listed) app.label(form, text, frame);
    EXPECT_EQ(blockTexts(app.read()), test.read) << test.name;
  }
}

TEST(ActivityTextReader, KeepsTheListedOrderOfAToolkitThatListsChildrenInOrder) {
  MemoryApplication app;
  app.desktop.setToolkitFacts(app.pid, {.mayMarkNothingShowing = true, .mayListChildrenBackward = false});
  const Element form = app.desktop.add(app.window, {.role = Role::group, .frame = Rect{0, 0, 1000, 800}});
  app.label(form, "Listed first, shown below", {10, 200, 300, 20});
  app.label(form, "Listed second, shown above", {10, 0, 300, 20});
  EXPECT_EQ(blockTexts(app.read()),
            (std::vector<std::string>{"Listed first, shown below", "Listed second, shown above"}));
}

TEST(ActivityTextReader, KeepsTheOrderOfAWebPagesOwnChildren) {
  MemoryApplication app;
  const Element page = app.desktop.add(app.window, {.role = Role::webArea, .frame = Rect{0, 0, 1000, 800}});
  app.label(page, "Listed first, shown below", {10, 200, 300, 20});
  app.label(page, "Listed second, shown above", {10, 0, 300, 20});
  EXPECT_EQ(blockTexts(app.read()),
            (std::vector<std::string>{"Listed first, shown below", "Listed second, shown above"}));
}

// The label of the `row`th line of a long form, counted from the top.
std::string formLine(int row) { return "Field " + std::to_string(row); }

TEST(ActivityTextReader, DecidesTheOrderOfALongFormOnAllItsChildrenAndNotPageByPage) {
  constexpr int rows = 100;  // More than a page of children.
  struct Case {
    const char* name;
    std::vector<int> listed;  // The rows, in the order the toolkit lists them.
    std::vector<int> read;
  };
  std::vector<int> topDown(rows);
  std::iota(topDown.begin(), topDown.end(), 0);
  const std::vector<int> bottomUp(topDown.rbegin(), topDown.rend());
  // A whole page listed last one first, then the rest in order: the list as a whole runs neither way.
  std::vector<int> turning(bottomUp.begin(), bottomUp.begin() + 64);
  turning.insert(turning.end(), topDown.begin(), topDown.begin() + (rows - 64));
  const Case cases[] = {
      {"listed last one first", bottomUp, topDown},
      {"listed in order", topDown, topDown},
      {"one page backwards, the rest in order", turning, turning},
  };
  for (const auto& test : cases) {
    MemoryApplication app;
    const Element form = app.desktop.add(app.window, {.role = Role::group, .frame = Rect{0, 0, 1000, 800}});
    for (const int row : test.listed) app.label(form, formLine(row), {10, 5.0 + 7.0 * row, 300, 6});
    std::vector<std::string> read(test.read.size());
    std::ranges::transform(test.read, read.begin(), formLine);
    EXPECT_EQ(blockTexts(app.read()), read) << test.name;
  }
}

// A list of 1,000 rows in a scroll area, of which the application may list rows 10 to 19 as in
// view. Row 15 has no place of its own.
struct DeclaredList {
  static constexpr int rows = 1000;
  static constexpr Rect scrolled{0, 0, 1000, 400};
  MemoryApplication app;
  Element scrollArea = app.desktop.add(app.window, {.role = Role::scrollArea, .frame = scrolled});
  Element list = app.desktop.add(scrollArea, {.role = Role::list, .frame = Rect{0, 0, 1000, 7005}});
  std::vector<Element> rowElements;

  explicit DeclaredList(bool declares) {
    for (int row = 0; row < rows; ++row)
      rowElements.push_back(app.label(list, formLine(row), {10, 5.0 + 7.0 * row, 300, 6}));
    app.desktop.element(rowElements[15]).frame.reset();
    if (declares)
      app.desktop.element(list).visibleChildren = std::vector(rowElements.begin() + 10, rowElements.begin() + 20);
  }
};

TEST(ActivityTextReader, ReadsOnlyTheChildrenThatAListSaysAreInView) {
  DeclaredList declared(true);
  const auto result = declared.app.read();
  std::vector<std::string> inView;
  for (int row = 10; row < 20; ++row) {
    if (row != 15) inView.push_back(formLine(row));
  }
  EXPECT_EQ(blockTexts(result), inView);
  // Row 15 was listed as in view, so its place is not missing: its visible part is looked for by
  // position, which it does not answer.
  EXPECT_EQ(present(result.metrics).missingGeometry, 0);
  EXPECT_EQ(present(result.metrics).unmappedTextNodes, 1);
  EXPECT_EQ(declared.app.desktop.inspections(declared.rowElements[0]), 0);
  EXPECT_EQ(declared.app.desktop.inspections(declared.rowElements[20]), 0);
  // The rows in view are those inside the scroll area.
  EXPECT_EQ(declared.app.desktop.visibleAreaAsked(declared.list), DeclaredList::scrolled);

  // A list that names no children in view is read whole, and a row without a place is not taken.
  DeclaredList undeclared(false);
  const auto whole = undeclared.app.read();
  const auto texts = blockTexts(whole);
  EXPECT_EQ(std::ranges::count(texts, formLine(15)), 0);
  EXPECT_EQ(std::ranges::count(texts, formLine(16)), 1);
  EXPECT_EQ(present(whole.metrics).missingGeometry, 1);
}

TEST(ActivityTextReader, AsksForTheChildrenInViewOfALevelForASecondAtMost) {
  // Five lists side by side, each placing its first row in view, in an application that takes
  // 0.6 s to say so: the questions share a second, and the lists left are read whole.
  constexpr int lists = 5;
  MemoryApplication app;
  for (int list = 0; list < lists; ++list) {
    const Element element = app.desktop.add(app.window, {.role = Role::list, .frame = Rect{200.0 * list, 0, 190, 800}});
    for (int row = 0; row < 3; ++row) {
      const Element label = app.label(element, "List " + std::to_string(list) + " row " + std::to_string(row),
                                      {200.0 * list, 10.0 + 30 * row, 180, 20});
      if (row == 0) app.desktop.element(element).visibleChildren = {label};
    }
  }
  CountingDesktop counting(app.desktop);
  int asked = 0;
  counting.beforeVisibleChildren = [&](const Element& element) {
    if (app.desktop.element(element).role != Role::list) return;
    ++asked;
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
  };
  const auto result = ActivityTextReader::read(counting, app.front(), app.preferences);
  EXPECT_GE(asked, 1);
  EXPECT_LE(asked, 2);
  int readWhole = 0;
  for (int list = 0; list < lists; ++list) {
    if (readAnywhere(result, "List " + std::to_string(list) + " row 2")) ++readWhole;
  }
  EXPECT_EQ(readWhole, lists - asked);
}

TEST(ActivityTextReader, SaysTheVisibilityIsUnverifiedWhenNothingBelowTheWindowShows) {
  // As GTK 4 answers: the window is showing, and none of what it holds says so.
  MemoryApplication app;
  const Element content =
      app.desktop.add(app.window, {.role = Role::group, .hidden = true, .frame = Rect{0, 0, 1000, 800}});
  app.label(content, testing::firstSentence, {10, 10, 900, 20});
  const auto result = app.read();
  EXPECT_EQ(result.reason, Reason::titleOnly);
  const auto& observation = present(result.observation);
  EXPECT_EQ(observation.captureLimited, true);
  EXPECT_TRUE(listsGap(present(observation.captureDiagnostics), ActivityCaptureGap::unverifiedVisibility));

  // One part that shows is enough to read the window as it says.
  MemoryApplication shown;
  shown.desktop.add(shown.window, {.role = Role::group, .hidden = true, .frame = Rect{0, 0, 1000, 800}});
  shown.label(shown.window, testing::firstSentence, {10, 10, 900, 20});
  const auto read = shown.read();
  EXPECT_EQ(present(read.observation).captureLimited, false);
}

// A browser that cannot say what it draws over a text gives the text, and the observation says that
// its visibility is unverified; the same page with nothing over its text is complete.
TEST(ActivityTextReader, KeepsATextThatMayBeCoveredAndSaysItsVisibilityIsUnverified) {
  for (const bool mayBeCovered : {true, false}) {
    SCOPED_TRACE(mayBeCovered ? "a box over the paragraph" : "nothing over the paragraph");
    MemoryApplication app;
    app.label(app.window, testing::firstSentence, {10, 10, 900, 20});
    app.desktop.add(app.window, {.role = Role::staticText,
                                 .value = testing::secondSentence,
                                 .frame = Rect{10, 40, 900, 20},
                                 .visibilityUnverified = mayBeCovered});
    const auto result = app.read();
    EXPECT_TRUE(readAnywhere(result, testing::secondSentence)) << "the text is kept";
    const auto& observation = present(result.observation);
    EXPECT_EQ(observation.captureLimited, mayBeCovered);
    EXPECT_EQ(listsGap(present(observation.captureDiagnostics), ActivityCaptureGap::unverifiedVisibility),
              mayBeCovered);
    EXPECT_EQ(present(observation.textEvidence).incomplete, mayBeCovered);
  }
}

// A page's control whose label shows beside it, but which the desktop gives as no text, is a gap
// only where the control lies in view.
TEST(ActivityTextReader, AControlInViewOfAPageWhoseLabelIsGivenAsNoTextIsAGap) {
  const struct {
    const char* where;
    bool inPage;
    Rect frame;
    bool gap;
  } cases[] = {
      {"in view in a page", true, {10, 40, 13, 13}, true},
      {"below the window in a page", true, {10, 5000, 13, 13}, false},
      {"in view outside a page", false, {10, 40, 13, 13}, false},
  };
  for (const auto& control : cases) {
    SCOPED_TRACE(control.where);
    MemoryApplication app;
    const Element holder = control.inPage
                               ? app.desktop.add(app.window, {.role = Role::webArea, .frame = Rect{0, 0, 1000, 800}})
                               : app.window;
    app.label(holder, testing::firstSentence, {10, 10, 900, 20});
    app.desktop.add(holder, {.role = Role::checkBox, .frame = control.frame, .labelUnread = true});
    const auto result = app.read();
    EXPECT_TRUE(readAnywhere(result, testing::firstSentence));
    const auto& observation = present(result.observation);
    EXPECT_EQ(observation.captureLimited, control.gap);
    const auto& diagnostics = observation.captureDiagnostics;
    EXPECT_EQ(diagnostics && listsGap(*diagnostics, ActivityCaptureGap::textReadFailure), control.gap);
  }
}

TEST(ActivityTextReader, BelievesAWindowThatShowsNothingWhenItsToolkitMarksWhatShows) {
  MemoryApplication app;
  app.desktop.setToolkitFacts(app.pid, {.mayMarkNothingShowing = false, .mayListChildrenBackward = true});
  const Element content =
      app.desktop.add(app.window, {.role = Role::group, .hidden = true, .frame = Rect{0, 0, 1000, 800}});
  app.label(content, testing::firstSentence, {10, 10, 900, 20});
  const auto result = app.read();
  EXPECT_EQ(result.reason, Reason::titleOnly);
  EXPECT_EQ(present(result.metrics).missingGeometry, 0);
  EXPECT_EQ(present(result.observation).captureLimited, false);
}

TEST(ActivityTextReader, AnElementLeftOutOfABatchAnswerIsAskedAlone) {
  MemoryApplication app;
  for (int index = 0; index < 4; ++index) {
    app.label(app.window, "Line " + std::to_string(index) + " of the note", {10, 10.0 + 30 * index, 900, 20});
  }
  CountingDesktop counting(app.desktop);
  // The application answers every batch of looks but the last element of it.
  counting.changeInspections = [](std::vector<desktop::ElementInfo> infos) {
    if (infos.size() > 1) infos.pop_back();
    return infos;
  };
  const auto front = app.front();
  const auto result = ActivityTextReader::read(counting, front, app.preferences);
  EXPECT_EQ(blockTexts(result), (std::vector<std::string>{"Line 0 of the note", "Line 1 of the note",
                                                          "Line 2 of the note", "Line 3 of the note"}));
}

TEST(ActivityTextReader, TakesTheRangeALabelReportsAndNeverItsWholeValueInstead) {
  MemoryApplication app;
  // Ellipsised: the label lies wholly inside the window but shows only the start of its text.
  MemoryElement label{.role = Role::staticText,
                      .value = "The start shows and the end is cut off",
                      .frame = Rect{10, 10, 200, 20},
                      .visibleRange = desktop::TextRange{0, 15}};
  app.desktop.add(app.window, label);
  // A range whose text cannot be read: the whole value does not stand in for the part that shows.
  MemoryElement unreadable{.role = Role::staticText,
                           .value = "Only the start of this label shows",
                           .frame = Rect{10, 40, 200, 20},
                           .visibleRange = desktop::TextRange{0, 80}};
  app.desktop.add(app.window, unreadable);
  const auto result = app.read();
  EXPECT_EQ(blockTexts(result), (std::vector<std::string>{"The start shows"}));
  EXPECT_EQ(present(result.metrics).unmappedTextNodes, 1);
}

// A block's box is the part of its element that shows: a document viewer's page runs past the
// bottom of its scroll area and past the window's right edge, and a paragraph is half scrolled
// out over the top of its area.
TEST(ActivityTextReader, GivesEachBlockTheBoxOfWhatShowsOfItAndNoMore) {
  struct Case {
    const char* name;
    Rect frame;
    ActivityTextBounds shown;
  };
  const Rect area{0, 100, 1000, 600};
  const std::vector<Case> cases = {
      {"a page taller and wider than its area",
       {100, 120, 1100, 1460},
       {.x = 0.1, .y = 0.15, .width = 0.9, .height = 0.725}},
      {"a paragraph half above its area", {10, 80, 900, 40}, {.x = 0.01, .y = 0.125, .width = 0.9, .height = 0.025}},
  };
  for (const auto& [name, frame, shown] : cases) {
    SCOPED_TRACE(name);
    MemoryApplication app;
    const auto scrolled = app.desktop.add(app.window, {.role = Role::scrollArea, .frame = area});
    const auto document = app.desktop.add(scrolled, {.role = Role::document, .frame = area});
    app.desktop.add(document, {.role = Role::staticText,
                               .value = testing::firstSentence,
                               .frame = frame,
                               .visibleRange = desktop::TextRange{0, 20}});

    const auto result = app.read();
    const auto& blocks = present(present(result.observation).textEvidence).blocks;
    ASSERT_EQ(blocks.size(), 1U);
    const auto& bounds = present(blocks.front().bounds);
    EXPECT_DOUBLE_EQ(bounds.x, shown.x);
    EXPECT_DOUBLE_EQ(bounds.y, shown.y);
    EXPECT_DOUBLE_EQ(bounds.width, shown.width);
    EXPECT_DOUBLE_EQ(bounds.height, shown.height);
  }
}

TEST(ActivityTextReader, TextThatTheChildrenPassOverMakesTheReadIncomplete) {
  MemoryApplication app;
  app.label(app.window, testing::firstSentence, {10, 10, 900, 20});
  const auto page = app.desktop.add(app.window, {.role = Role::group, .frame = Rect{0, 40, 1000, 500}});
  app.label(page, "A link on the page", {10, 50, 200, 20});
  app.desktop.element(page).passesOverText = true;

  const auto result = app.read();
  EXPECT_EQ(blockTexts(result), (std::vector<std::string>{testing::firstSentence, "A link on the page"}));
  const auto& observation = present(result.observation);
  EXPECT_EQ(observation.captureLimited, true);
  EXPECT_TRUE(listsGap(present(observation.captureDiagnostics), ActivityCaptureGap::unreadableChildren));
  EXPECT_NE(result.reason, Reason::capturing);
}

// The desktop may learn only after a node's children were read that they pass over its text, as
// of a page whose text was still a placeholder: the read is limited all the same.
TEST(ActivityTextReader, TextThatTheChildrenTurnOutLaterToPassOverMakesTheReadIncomplete) {
  MemoryApplication app;
  app.label(app.window, testing::firstSentence, {10, 10, 900, 20});
  const auto page = app.desktop.add(app.window, {.role = Role::group, .frame = Rect{0, 40, 1000, 500}});
  app.label(page, "A link on the page", {10, 50, 200, 20});
  app.desktop.element(page).passesOverTextLate = true;

  const auto result = app.read();
  const auto& observation = present(result.observation);
  EXPECT_EQ(observation.captureLimited, true);
  EXPECT_TRUE(listsGap(present(observation.captureDiagnostics), ActivityCaptureGap::unreadableChildren));
  EXPECT_NE(result.reason, Reason::capturing);
}

TEST(ActivityTextReader, TextThatAClosedMenuPassesOverIsNoGap) {
  MemoryApplication app;
  app.label(app.window, testing::firstSentence, {10, 40, 900, 20});
  const auto bar = app.desktop.add(app.window, {.role = Role::menuBar, .frame = Rect{0, 0, 1000, 20}});
  // The menu holds its title as text of its own, beside items that show only while it is open.
  const auto menu = app.desktop.add(bar, {.role = Role::menu, .title = "File", .frame = Rect{0, 0, 40, 20}});
  app.desktop.element(menu).passesOverText = true;
  for (const char* item : {"Open", "Save", "Close"}) {
    app.desktop.add(menu, {.role = Role::menuItem, .title = item, .hidden = true, .frame = Rect{0, 20, 100, 20}});
  }

  const auto closed = app.read();
  EXPECT_EQ(blockTexts(closed), (std::vector<std::string>{testing::firstSentence}));
  const auto& observation = present(closed.observation);
  EXPECT_EQ(observation.captureLimited, false);
  EXPECT_EQ(present(observation.captureDiagnostics).unknownCoverageGaps, 0);
  EXPECT_EQ(closed.reason, Reason::capturing);

  // Once an item shows, what the menu holds beside it may show too.
  app.desktop.element(present(app.desktop.children(menu, 0, 1)).front()).hidden = false;
  const auto open = app.read();
  EXPECT_TRUE(listsGap(present(present(open.observation).captureDiagnostics), ActivityCaptureGap::unreadableChildren));
}

// Only a closed menu shows nothing beside its items: a page whose links lie out of sight still
// shows its own text, which the read passes over.
TEST(ActivityTextReader, TextThatChildrenOutOfSightPassOverIsAGapOutsideAMenu) {
  const std::vector<MemoryElement> outOfSight = {
      {.role = Role::staticText,
       .title = "A link below the window",
       .value = "A link below the window",
       .frame = Rect{10, 5000, 200, 20}},
      {.role = Role::staticText,
       .title = "A hidden link",
       .value = "A hidden link",
       .hidden = true,
       .frame = Rect{10, 50, 200, 20}},
  };
  for (const auto& link : outOfSight) {
    SCOPED_TRACE(link.title);
    MemoryApplication app;
    app.label(app.window, testing::firstSentence, {10, 10, 900, 20});
    const auto page = app.desktop.add(app.window, {.role = Role::group, .frame = Rect{0, 40, 1000, 500}});
    app.desktop.element(page).passesOverText = true;
    app.desktop.add(page, link);

    const auto result = app.read();
    const auto& observation = present(result.observation);
    EXPECT_EQ(observation.captureLimited, true);
    EXPECT_TRUE(listsGap(present(observation.captureDiagnostics), ActivityCaptureGap::unreadableChildren));
  }
}

TEST(ActivityTextReader, NeverTakesTheMarkOfAChildForTextAndSaysItsTextWasPassedOver) {
  constexpr const char* mark = "\xEF\xBF\xBC";
  MemoryApplication app;
  app.label(app.window, testing::firstSentence, {10, 10, 900, 20});
  // Texts that still hold the marks of children whose text did not come in their place.
  app.label(app.window, std::string("Calls ") + mark + " and returns", {10, 40, 900, 20});
  app.label(app.window, std::string(mark) + " " + mark, {10, 70, 900, 20});

  const auto result = app.read();
  EXPECT_EQ(blockTexts(result), (std::vector<std::string>{testing::firstSentence, "Calls  and returns"}));
  const auto& observation = present(result.observation);
  EXPECT_EQ(observation.text.find(mark), std::string::npos);
  EXPECT_EQ(observation.captureLimited, true);
  EXPECT_TRUE(present(observation.textEvidence).incomplete);
  const auto& diagnostics = present(observation.captureDiagnostics);
  EXPECT_TRUE(listsGap(diagnostics, ActivityCaptureGap::unreadableChildren));
  EXPECT_EQ(diagnostics.unknownCoverageGaps, 2);
  EXPECT_EQ(result.reason, Reason::partialText);
}

TEST(ActivityTextReader, CountsTextWhosePlaceOrVisiblePartItHadToGuess) {
  MemoryApplication app;
  app.label(app.window, testing::firstSentence, {10, 10, 900, 20});
  app.desktop.add(app.window, {.role = Role::staticText, .value = "Text without a place."});
  const std::string log = "First visible line of the log.\nSecond line.";
  MemoryElement area{.role = Role::textArea, .value = log, .valueSettable = false, .frame = Rect{0, 600, 1000, 400}};
  area.rangeAtPoint = [](desktop::Point point) {
    return point.y < 700 ? desktop::TextRange{0, 5} : desktop::TextRange{20, 10};
  };
  area.boundsOfRange = [](desktop::TextRange) { return Rect{0, 610, 500, 100}; };
  app.desktop.add(app.window, area);

  const auto result = app.read();
  EXPECT_EQ(result.reason, Reason::visibleTextUnavailable);
  EXPECT_EQ(blockTexts(result), (std::vector<std::string>{testing::firstSentence, log.substr(0, 30)}));
  const auto& observation = present(result.observation);
  EXPECT_EQ(observation.visibleRangeUnavailable, true);
  EXPECT_EQ(observation.captureLimited, true);
  EXPECT_TRUE(present(observation.textEvidence).incomplete);
  const auto& diagnostics = present(observation.captureDiagnostics);
  EXPECT_TRUE(listsGap(diagnostics, ActivityCaptureGap::unverifiedVisibility));
  EXPECT_EQ(diagnostics.unknownCoverageGaps, 2);
  EXPECT_EQ(present(result.metrics).missingGeometry, 1);
  EXPECT_EQ(present(result.metrics).unmappedTextNodes, 1);
  EXPECT_TRUE(present(result.metrics).bounded);
}

TEST(ActivityTextReader, AbandonsAReadWhoseWindowLeftTheFront) {
  MemoryApplication app;
  for (int index = 0; index < 40; ++index) app.label(app.window, testing::firstSentence, {10, 10.0 * index, 900, 9});
  app.desktop.addApplication(7, "org.example.Other", "Other");
  CountingDesktop counting(app.desktop);
  counting.afterCall = [&](int calls) {
    if (calls == 12) app.desktop.setFrontApplication(7);
  };
  const auto front = app.front();
  ActivityReadSeams seams;
  // Every question takes a tenth of a second, so the front is asked again at each step.
  double now = 0;
  seams.uptime = [&] { return now += 0.1; };
  const auto result = ActivityTextReader::read(counting, front, app.preferences, {}, seams);
  EXPECT_EQ(result.reason, Reason::windowChanged);
  EXPECT_FALSE(result.observation);
  EXPECT_FALSE(result.window);
  const auto& metrics = present(result.metrics);
  EXPECT_EQ(metrics.visitedNodes, 0);
  const auto& diagnostics = present(metrics.scanDiagnostics);
  EXPECT_TRUE(listsGap(diagnostics, ActivityCaptureGap::cancelled));
  EXPECT_TRUE(listsGap(diagnostics, ActivityCaptureGap::sourceChanged));
}

TEST(ActivityTextReader, AReadAbandonedForAnotherApplicationInFrontSaysItWasCancelled) {
  MemoryApplication app;
  for (int index = 0; index < 40; ++index) app.label(app.window, testing::firstSentence, {10, 10.0 * index, 900, 9});
  app.desktop.addApplication(7, "org.example.Other", "Other");
  CountingDesktop counting(app.desktop);
  counting.afterCall = [&](int calls) {
    if (calls == 12) app.desktop.setFrontApplication(7);
  };
  const auto front = app.front();
  ActivityReadSeams seams;
  // The clock stands still: the walk keeps its first answer about the front, and only the check
  // after the walk sees the other application.
  seams.uptime = [] { return 1.0; };
  const auto result = ActivityTextReader::read(counting, front, app.preferences, {}, seams);
  EXPECT_EQ(result.reason, Reason::windowChanged);
  EXPECT_FALSE(result.observation);
  const auto& diagnostics = present(present(result.metrics).scanDiagnostics);
  EXPECT_TRUE(listsGap(diagnostics, ActivityCaptureGap::cancelled));
  EXPECT_TRUE(listsGap(diagnostics, ActivityCaptureGap::sourceChanged));
}

TEST(ActivityTextReader, StopsAtTheWatchdogAndSaysTheTextIsPartial) {
  MemoryApplication app;
  app.label(app.window, testing::firstSentence, {10, 10, 900, 20});
  app.label(app.window, testing::secondSentence, {10, 40, 900, 20});
  for (int index = 0; index < 50; ++index)
    app.label(app.window, "Later line " + std::to_string(index), {10, 100, 9, 9});
  ActivityReadSeams seams;
  double now = 0;
  seams.uptime = [&] { return now += 0.01; };
  seams.safeguards.seconds = 0.5;
  const auto result = app.read(seams);
  EXPECT_EQ(result.reason, Reason::partialText);
  const auto& observation = present(result.observation);
  EXPECT_EQ(observation.captureLimited, true);
  EXPECT_TRUE(listsGap(present(observation.captureDiagnostics), ActivityCaptureGap::watchdog));
  EXPECT_LT(blockTexts(result).size(), 52U);
}

TEST(ActivityTextReader, FetchesAheadNoFurtherThanTheWalksTimeBudget) {
  MemoryApplication app;
  Element above = app.window;
  for (int depth = 0; depth < 300; ++depth) {
    app.label(above, "Line at depth " + std::to_string(depth), {10, 10, 900, 2});
    above = app.desktop.add(above, {.role = Role::group, .frame = Rect{0, 0, 1000, 800}});
  }
  CountingDesktop counting(app.desktop);
  const auto front = app.front();
  ActivityReadSeams seams;
  double now = 0;
  seams.uptime = [&] { return now += 0.01; };
  seams.safeguards.seconds = 1;
  const auto result = ActivityTextReader::read(counting, front, app.preferences, {}, seams);
  EXPECT_TRUE(listsGap(present(present(result.observation).captureDiagnostics), ActivityCaptureGap::watchdog));
  EXPECT_LT(counting.calls(), 300) << "a tree 300 levels deep was fetched far past the budget";
}

// Memory taken and given back between two samples (here: the peak above the samples) counts
// against the growth budget and in the peak reported, where the peak can be restarted; where it
// cannot, the read measures by its samples.
TEST(ActivityTextReader, MeasuresMemoryByItsPeakSinceTheReadBegan) {
  MemoryApplication app;
  for (int index = 0; index < 20; ++index) app.label(app.window, testing::firstSentence, {10, 10.0 * index, 900, 9});
  constexpr std::int64_t mebibyte = std::int64_t{1024} * 1024;
  struct Case {
    bool restarts;
    std::int64_t expectedPeak;
    bool grewPastBudget;
  };
  for (const Case& test : {Case{true, 300 * mebibyte, true}, Case{false, 100 * mebibyte, false}}) {
    ActivityReadSeams seams;
    int restarts = 0;
    int samples = 0;
    seams.restartResidentPeak = [&] { return ++restarts, test.restarts; };
    seams.residentMemory = [] { return std::optional<std::int64_t>(100 * mebibyte); };
    // The peak climbs after the read's baseline and the walk's first sample, as when a batch of
    // answers came and went.
    seams.residentPeak = [&] { return std::optional<std::int64_t>((samples++ < 2 ? 100 : 300) * mebibyte); };
    const auto result = app.read(seams);
    EXPECT_EQ(restarts, 1);
    const auto& diagnostics = present(present(result.observation).captureDiagnostics);
    EXPECT_EQ(diagnostics.residentBytesBefore, 100 * mebibyte);
    EXPECT_EQ(diagnostics.residentBytesPeak, test.expectedPeak) << "restarts: " << test.restarts;
    EXPECT_EQ(listsGap(diagnostics, ActivityCaptureGap::residentMemorySafeguard), test.grewPastBudget);
  }
}

TEST(ActivityTextReader, FetchesAheadNoFurtherOnceMemoryGrewPastItsBudget) {
  MemoryApplication app;
  Element above = app.window;
  for (int depth = 0; depth < 300; ++depth) {
    app.label(above, "Line at depth " + std::to_string(depth), {10, 10, 900, 2});
    above = app.desktop.add(above, {.role = Role::group, .frame = Rect{0, 0, 1000, 800}});
  }
  CountingDesktop counting(app.desktop);
  // The answers of the first few questions take memory that stays taken.
  bool grown = false;
  counting.afterCall = [&](int calls) { grown = grown || calls >= 20; };
  const auto front = app.front();
  ActivityReadSeams seams;
  seams.restartResidentPeak = [] { return true; };
  seams.residentPeak = [&] { return std::optional<std::int64_t>(grown ? 900000000 : 100000000); };
  const auto result = ActivityTextReader::read(counting, front, app.preferences, {}, seams);
  EXPECT_TRUE(
      listsGap(present(present(result.observation).captureDiagnostics), ActivityCaptureGap::residentMemorySafeguard));
  EXPECT_LT(counting.calls(), 300) << "a tree 300 levels deep was fetched far past the memory budget";
}

TEST(ActivityTextReader, WithTextCaptureOffReadsOnlyTheWindowItself) {
  MemoryApplication app;
  app.label(app.window, testing::firstSentence, {10, 10, 900, 20});
  app.preferences.captureText = false;
  const auto result = app.read();
  EXPECT_EQ(result.reason, Reason::textDisabled);
  const auto& observation = present(result.observation);
  EXPECT_EQ(observation.text, "");
  EXPECT_EQ(observation.windowTitle, "Notes window");
  EXPECT_EQ(observation.captureMethod, ActivityCaptureMethod::windowMetadata);
  EXPECT_FALSE(observation.textEvidence);
  const auto& metrics = present(result.metrics);
  EXPECT_EQ(metrics.visitedNodes, 0);
  EXPECT_EQ(metrics.unmappedTextNodes, 0);
  EXPECT_FALSE(metrics.scanDiagnostics);
  const auto& window = present(result.window);
  EXPECT_FALSE(window.contentBounds);
  EXPECT_TRUE(window.contentCandidates.empty());
}

TEST(ActivityTextReader, ReasonFollowsHowMuchBodyTextWasRead) {
  MemoryApplication app;
  app.label(app.window, "Save", {10, 10, 40, 20});
  EXPECT_EQ(app.read().reason, Reason::mainContentMissing);
  MemoryApplication empty;
  EXPECT_EQ(empty.read().reason, Reason::titleOnly);
}

}  // namespace
}  // namespace tessaryn
