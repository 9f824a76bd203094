// The rules of the Linux desktop that need no desktop: identifiers, roles, text runs, entries.

#include <gtest/gtest.h>

#include <climits>

#include "support/present.hpp"
#include "support/temporary_folder.hpp"
#include "tessaryn/platform/desktop/linux/atspi/calls.hpp"
#include "tessaryn/platform/desktop/linux/atspi/node.hpp"
#include "tessaryn/platform/desktop/linux/atspi/text_runs.hpp"
#include "tessaryn/platform/desktop/linux/workspace/bundle_identifier.hpp"
#include "tessaryn/platform/desktop/linux/workspace/desktop_entries.hpp"

namespace tessaryn::testing {
namespace {

using desktop::Role;
using desktop::Subrole;
using desktop::atspi::LogicalChild;

TEST(BundleIdentifier, BrowsersGetTheIdentifiersTheBrowserRulesKnow) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"chromium", "org.chromium.Chromium"},
      {"Chromium", "org.chromium.Chromium"},
      {"firefox", "org.mozilla.firefox"},
      {"firefox-esr", "org.mozilla.firefox"},
      {"google-chrome", "com.google.Chrome"},
      {"microsoft-edge", "com.microsoft.edgemac"},
      {"Brave-browser", "com.brave.Browser"},
      {"opera", "com.operasoftware.Opera"},
      {"Zenity", "Zenity"},
      {"org.gnome.TextEditor", "org.gnome.TextEditor"},
      {"", std::nullopt},
      {"chromium (/home/user/profile)", std::nullopt},
      {"tab\there", std::nullopt},
      {"bell\x07", std::nullopt},
      {"broken\xFF", std::nullopt},
  };
  for (const auto& [name, expected] : cases) {
    EXPECT_EQ(desktop::workspace::bundleIdentifierFor(name), expected) << name;
  }
  EXPECT_TRUE(desktop::workspace::bundleIdentifierFor(std::string(255, 'a')));
  EXPECT_FALSE(desktop::workspace::bundleIdentifierFor(std::string(256, 'a')));
}

struct RoleCase {
  AtspiRole atspiRole;
  std::vector<AtspiStateType> states;
  std::map<std::string, std::string> attributes;
  Role role;
  std::optional<bool> valueSettable;
};

desktop::atspi::NodeFacts factsFor(const RoleCase& node) {
  desktop::atspi::NodeFacts facts;
  facts.role = node.atspiRole;
  for (const auto state : node.states) facts.states.set(state);
  facts.attributes = node.attributes;
  return facts;
}

TEST(AtspiRoles, MapToTheReaderVocabulary) {
  const RoleCase cases[] = {
      {ATSPI_ROLE_FRAME, {}, {}, Role::window, std::nullopt},
      {ATSPI_ROLE_DIALOG, {}, {}, Role::window, std::nullopt},
      {ATSPI_ROLE_DOCUMENT_WEB, {}, {}, Role::webArea, std::nullopt},
      {ATSPI_ROLE_DOCUMENT_TEXT, {}, {}, Role::document, std::nullopt},
      {ATSPI_ROLE_LABEL, {}, {}, Role::staticText, std::nullopt},
      {ATSPI_ROLE_STATIC, {}, {}, Role::staticText, std::nullopt},
      // A text view is a text area, read-only without EDITABLE.
      {ATSPI_ROLE_TEXT, {}, {}, Role::textArea, false},
      {ATSPI_ROLE_TEXT, {ATSPI_STATE_EDITABLE}, {}, Role::textArea, true},
      {ATSPI_ROLE_TEXT, {ATSPI_STATE_SINGLE_LINE, ATSPI_STATE_EDITABLE}, {}, Role::textField, true},
      {ATSPI_ROLE_ENTRY, {ATSPI_STATE_EDITABLE}, {}, Role::textField, true},
      {ATSPI_ROLE_ENTRY, {ATSPI_STATE_MULTI_LINE}, {}, Role::textArea, false},
      {ATSPI_ROLE_ENTRY, {}, {{"xml-roles", "searchbox"}}, Role::searchField, false},
      {ATSPI_ROLE_ENTRY, {}, {{"text-input-type", "search"}}, Role::searchField, false},
      // A terminal always takes input: it is never verified read-only.
      {ATSPI_ROLE_TERMINAL, {}, {}, Role::textArea, std::nullopt},
      {ATSPI_ROLE_PASSWORD_TEXT, {ATSPI_STATE_EDITABLE}, {}, Role::secureTextField, true},
      {ATSPI_ROLE_COMBO_BOX, {}, {}, Role::comboBox, false},
      {ATSPI_ROLE_SPIN_BUTTON, {}, {}, Role::textField, false},
      {ATSPI_ROLE_SCROLL_PANE, {}, {}, Role::scrollArea, std::nullopt},
      {ATSPI_ROLE_VIEWPORT, {}, {}, Role::scrollArea, std::nullopt},
      {ATSPI_ROLE_TOOL_BAR, {}, {}, Role::toolbar, std::nullopt},
      {ATSPI_ROLE_POPUP_MENU, {}, {}, Role::menu, std::nullopt},
      {ATSPI_ROLE_PAGE_TAB, {}, {}, Role::tab, std::nullopt},
      // A GTK notebook tab holds its page: reading it as a tab would hide the page.
      {ATSPI_ROLE_PAGE_TAB, {}, {{"toolkit", "gtk"}}, Role::group, std::nullopt},
      {ATSPI_ROLE_PUSH_BUTTON, {}, {}, Role::button, std::nullopt},
      {ATSPI_ROLE_PARAGRAPH, {}, {}, Role::group, std::nullopt},
      {ATSPI_ROLE_INVALID, {ATSPI_STATE_SHOWING}, {}, Role::none, std::nullopt},
      {ATSPI_ROLE_LABEL, {ATSPI_STATE_DEFUNCT}, {}, Role::none, std::nullopt},
  };
  for (const auto& node : cases) {
    const auto facts = factsFor(node);
    const auto role = desktop::atspi::roleOf(facts);
    EXPECT_EQ(role, node.role) << node.atspiRole;
    EXPECT_EQ(desktop::atspi::valueSettableOf(facts, role), node.valueSettable) << node.atspiRole;
  }
}

// A dialog that a page opens is a part of the page: as a window it would end the walk up from its
// focus before the page. Only a dialog is placed so; a frame is a window wherever it lies.
TEST(AtspiRoles, ADialogInsideAPageIsAPartOfIt) {
  const std::tuple<AtspiRole, bool, Role> cases[] = {
      {ATSPI_ROLE_DIALOG, false, Role::window},
      {ATSPI_ROLE_DIALOG, true, Role::group},
      {ATSPI_ROLE_FRAME, true, Role::window},
      {ATSPI_ROLE_PASSWORD_TEXT, true, Role::secureTextField},
  };
  for (const auto& [atspiRole, inPage, role] : cases) {
    auto facts = factsFor({atspiRole, {}, {}, Role::none, {}});
    facts.liesInPage = inPage;
    EXPECT_EQ(desktop::atspi::roleOf(facts), role) << atspiRole << (inPage ? " in a page" : "");
  }
}

TEST(AtspiRoles, LandmarksComeFromTheMarkupRoles) {
  const std::pair<const char*, Subrole> cases[] = {
      {"main", Subrole::landmarkMain},
      {"navigation", Subrole::landmarkNavigation},
      {"complementary", Subrole::landmarkComplementary},
      {"banner", Subrole::landmarkBanner},
      {"contentinfo", Subrole::landmarkContentInfo},
      {"region main", Subrole::landmarkMain},
      {"mainly", Subrole::none},
      {"", Subrole::none},
  };
  for (const auto& [roles, subrole] : cases) {
    EXPECT_EQ(desktop::atspi::subroleOf(factsFor({ATSPI_ROLE_LANDMARK, {}, {{"xml-roles", roles}}, Role::group, {}})),
              subrole)
        << roles;
  }
}

TEST(AtspiReplies, UnreadableStatesFailClosed) {
  // Without a states answer the node has the empty role, whatever its role answer says.
  const auto facts = desktop::atspi::factsOf(desktop::bus::Message(), desktop::bus::Message(), desktop::bus::Message());
  EXPECT_EQ(desktop::atspi::roleOf(facts), Role::none);
}

TEST(AtspiReplies, ExtentsThatMeanNoPlaceGiveNoFrame) {
  using Extents = std::array<std::int32_t, 4>;
  EXPECT_EQ(desktop::atspi::frameOf(Extents{10, 20, 30, 40}), (desktop::Rect{10, 20, 30, 40}));
  EXPECT_EQ(desktop::atspi::frameOf(Extents{-5, -5, 30, 40}), (desktop::Rect{-5, -5, 30, 40}));
  for (const auto& none :
       {Extents{-1, -1, -1, -1}, Extents{INT_MIN, INT_MIN, 1, 1}, Extents{14, 153, 0, 0}, Extents{0, 0, 10, 0}}) {
    EXPECT_FALSE(desktop::atspi::frameOf(none)) << none[0] << "," << none[1] << "," << none[2] << "," << none[3];
  }
  EXPECT_FALSE(desktop::atspi::frameOf(std::nullopt));
}

TEST(TextRuns, GiveEachPieceOfTextOnceInOrder) {
  constexpr const char* object = "\xEF\xBF\xBC";
  const std::string paragraph = std::string("Hello ") + object + " and more \xF0\x9F\x98\x80 after.";
  struct Case {
    std::string text;
    int children;
    std::vector<LogicalChild> expected;
  };
  const Case cases[] = {
      // Firefox: the link is the only child; the text around it becomes two runs, in code points.
      {paragraph, 1, {{-1, 0, 6}, {0}, {-1, 7, 25}}},
      // Chromium: static children repeat the text, so the children are taken as they are.
      {paragraph, 3, {{0}, {1}, {2}}},
      {"Plain words", 0, {{-1, 0, 11}}},
      // White space between objects is no text of its own.
      {std::string(object) + " \n" + object, 2, {{0}, {1}}},
      {"   ", 0, {}},
      // More objects in the text than children: the missing ones are left out.
      {std::string("a") + object + "b" + object, 1, {{-1, 0, 1}, {0}, {-1, 2, 3}}},
  };
  for (const auto& [text, children, expected] : cases) {
    EXPECT_EQ(desktop::atspi::logicalChildren(text, children), expected) << text;
  }
}

// A document viewer's page gives its links beside its text, not marked in it: the text comes first,
// whole, in code points.
TEST(TextRuns, GiveAPagesTextBeforeTheChildrenBesideIt) {
  constexpr const char* object = "\xEF\xBF\xBC";
  struct Case {
    std::string text;
    int children;
    std::vector<LogicalChild> expected;
  };
  const Case cases[] = {
      {"Page one \xF0\x9F\x98\x80 with two links", 2, {{-1, 0, 25}, {0}, {1}}},
      {"A page without links", 0, {{-1, 0, 20}}},
      {" \n", 1, {{0}}},
      // A text that marks its children is read around them.
      {std::string("See ") + object + " here", 1, {{-1, 0, 4}, {0}, {-1, 5, 10}}},
  };
  for (const auto& [text, children, expected] : cases) {
    EXPECT_EQ(desktop::atspi::textBeforeChildren(text, children), expected) << text;
  }
}

// Gecko's box of a range that ends directly before a child's mark takes in the child, so a run that
// a mark follows is placed by its characters but the last.
TEST(TextRuns, ARunThatAChildFollowsIsPlacedByItsCharactersButTheLast) {
  constexpr const char* object = "\xEF\xBF\xBC";
  const std::string paragraph = std::string("Hello ") + object + " and more \xF0\x9F\x98\x80 after.";
  struct Case {
    const std::string* text;
    int runStart;
    int runEnd;
    int placedEnd;
  };
  const Case cases[] = {
      {&paragraph, 0, 6, 5},    // before the link
      {&paragraph, 7, 25, 25},  // at the end of the text
      {nullptr, 0, 6, 6},       // the container's text is not known
  };
  for (const auto& [text, runStart, runEnd, placedEnd] : cases) {
    EXPECT_EQ(desktop::atspi::placedRunEnd(text, runStart, runEnd), placedEnd) << runStart << ".." << runEnd;
  }
  const std::string oneCharacter = std::string("(") + object + ")";
  EXPECT_EQ(desktop::atspi::placedRunEnd(&oneCharacter, 0, 1), 1) << "a run of one character keeps it";
}

TEST(DesktopEntries, NameWindowsByWindowClassThenByID) {
  TemporaryFolder folder("entries");
  const auto local = folder / "home/applications";
  const auto system = folder / "system/applications";
  writeFixtureFile(local / "firefox-esr.desktop", "[Desktop Entry]\nName=Firefox ESR\nStartupWMClass=firefox-esr\n");
  writeFixtureFile(system / "firefox-esr.desktop", "[Desktop Entry]\nName=Hidden by the local one\n");
  writeFixtureFile(system / "chromium.desktop",
                   "[Desktop Entry]\nName=Chromium Web Browser\nStartupWMClass=chromium\n");
  writeFixtureFile(system / "org/example/Notes.desktop",
                   "[Desktop Action New]\nName=Not this\n[Desktop Entry]\nName=Notes\n");
  writeFixtureFile(system / "gone.desktop", "[Desktop Entry]\nName=Gone\nHidden=true\n");
  desktop::workspace::DesktopEntries entries({local, system});

  EXPECT_EQ(entries.entryFor("Navigator", "firefox-esr"),
            (desktop::workspace::DesktopEntry{"firefox-esr", "Firefox ESR", "firefox-esr"}));
  // Chromium's instance carries its profile path; its class, in lower case, is the entry's ID.
  EXPECT_EQ(testing::present(entries.entryFor("chromium (/tmp/profile)", "Chromium")).id, "chromium");
  EXPECT_EQ(testing::present(entries.entryFor("notes", "org-example-Notes")).name, "Notes");
  EXPECT_FALSE(entries.entryFor("gone", "Gone"));
  EXPECT_FALSE(entries.entryFor("zenity", "Zenity"));

  writeFixtureFile(local / "zenity.desktop", "[Desktop Entry]\nName=Zenity\n");
  EXPECT_EQ(testing::present(entries.entryFor("zenity", "Zenity")).id, "zenity") << "a new entry is seen";
}

// Most entries name no window class and have IDs that no window class spells ("org.gnome.Evince"
// for a window of class "Evince"): the program they start names the window.
TEST(DesktopEntries, FindAWindowsEntryByTheProgramItStarts) {
  TemporaryFolder folder("entries");
  const auto data = folder / "data";
  writeFixtureFile(data / "applications/org.gnome.Evince.desktop",
                   "[Desktop Entry]\nName=Document Viewer\nGenericName=Document Viewer\n"
                   "Comment=View multi-page documents\nExec=evince %U\nKeywords=pdf;ps;document;viewer;\n"
                   "Categories=GNOME;GTK;Office;Viewer;\n\n[Desktop Action new-window]\nName=New Window\n"
                   "Exec=evince-window --new-window\n");
  writeFixtureFile(data / "applications/org.gnome.Evince-previewer.desktop",
                   "[Desktop Entry]\nName=Print Preview\nExec=evince-previewer\n");
  writeFixtureFile(data / "applications/org.example.Tool.desktop",
                   "[Desktop Entry]\nName=Tool\nExec=env GDK_BACKEND=x11 LANG=C /opt/tool/bin/tool --open %F\n");
  writeFixtureFile(data / "applications/org.example.Spaced.desktop",
                   "[Desktop Entry]\nName=Spaced\nExec=env \"A=1 2\" \"/opt/My Apps/spaced\" %u\n");
  desktop::workspace::DesktopEntries entries(
      desktop::workspace::applicationFolders((folder / "home").string(), data.string(), ""));

  const auto viewer = present(entries.entryFor("evince", "Evince"));
  EXPECT_EQ(viewer.id, "org.gnome.Evince");
  EXPECT_EQ(viewer.executable, "evince");
  EXPECT_EQ(desktop::workspace::applicationEntry(viewer),
            (ActivityApplicationEntry{.name = "Document Viewer",
                                      .genericName = "Document Viewer",
                                      .comment = "View multi-page documents",
                                      .keywords = {"pdf", "ps", "document", "viewer"},
                                      .categories = {"GNOME", "GTK", "Office", "Viewer"}}));
  EXPECT_FALSE(entries.entryFor("evince-window", "Evince-window")) << "an action's program names no window";
  EXPECT_EQ(present(entries.entryFor("evince-previewer", "Evince-previewer")).id, "org.gnome.Evince-previewer");
  EXPECT_EQ(present(entries.entryFor("tool", "Tool")).id, "org.example.Tool");
  EXPECT_EQ(present(entries.entryFor("spaced", "Spaced")).id, "org.example.Spaced");
  EXPECT_FALSE(entries.entryFor("zenity", "Zenity"));
}

TEST(DesktopEntries, FoldersFollowTheBaseDirectories) {
  using Paths = std::vector<std::filesystem::path>;
  EXPECT_EQ(desktop::workspace::applicationFolders("", "", "/home/u"),
            (Paths{"/home/u/.local/share/applications", "/usr/local/share/applications", "/usr/share/applications"}));
  EXPECT_EQ(desktop::workspace::applicationFolders("/data", "/a::/b", "/home/u"),
            (Paths{"/data/applications", "/a/applications", "/b/applications"}));
}

}  // namespace
}  // namespace tessaryn::testing
