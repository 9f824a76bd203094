// One program may be started by the entries of several applications, as an office suite's word
// processor and spreadsheet are one process; only the window's class, which any client may write,
// says which of them a window is. The window is read only where every application it could be is
// allowed, so no other client can choose the allowed one for it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture/shown_application.hpp"
#include "support/desktop/live_desktop.hpp"
#include "support/present.hpp"
#include "support/temporary_folder.hpp"

namespace tessaryn::testing {
namespace {

using Reason = ActivityCaptureReason;

constexpr const char* sheetWord = "Bananaquartz";

// A suite of two kinds of window in one program: `--letter` and `--sheet` each show a window of
// their own class and text.
constexpr const char* suiteScript = R"(import sys
import gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk
kind = sys.argv[1].lstrip("-")
texts = {"letter": "Dear reader, this letter holds nothing of note.",
         "sheet": "The sheet's secret total is Bananaquartz."}
window = Gtk.Window(title="Suite " + kind)
window.set_wmclass("suite-" + kind, "suite-" + kind)
window.set_default_size(500, 200)
window.add(Gtk.Label(label=texts[kind]))
window.connect("destroy", Gtk.main_quit)
window.show_all()
Gtk.main()
)";

constexpr const char* letters = "org.example.Letters";
constexpr const char* sheets = "org.example.Sheets";

bool holdsSheet(const ActivityReadResult& result) {
  return result.observation && result.observation->text.find(sheetWord) != std::string::npos;
}

// The suite's script, and the system's entries for the kinds given, each starting the script.
class Suite {
 public:
  explicit Suite(const std::vector<std::string>& kinds) {
    writeFixtureFile(script(), suiteScript);
    for (const auto& kind : kinds) {
      const std::string name = kind == "letter" ? "Letters" : "Sheets";
      std::string entry = "[Desktop Entry]\nType=Application\nName=" + name;
      entry += "\nExec=python3 " + script().string() + " --" + kind;
      entry += "\nStartupWMClass=suite-" + kind + "\n";
      writeFixtureFile(system_ / ("applications/org.example." + name + ".desktop"), entry);
    }
  }

  desktop::AtspiDesktop desktop() const { return desktopWithEntries(home_.path(), system_.path()); }
  std::vector<std::string> command(const std::string& kind) const {
    return {"python3", script().string(), "--" + kind};
  }

 private:
  std::filesystem::path script() const { return system_ / "suite/suite.py"; }

  TemporaryFolder home_{"home"};
  TemporaryFolder system_{"system"};
};

TEST(SharedProgram, AClassRewrittenToTheAllowedEntryDoesNotMakeTheWindowReadable) {
  const Suite suite({"letter", "sheet"});
  auto desktop = suite.desktop();
  const ShownApplication sheet(desktop, suite.command("sheet"), "Suite sheet");
  ASSERT_TRUE(sheet.ready()) << "the sheet did not come to the front";
  EXPECT_EQ(present(desktop.frontApplication()).bundleIdentifier, sheets);
  EXPECT_EQ(readFront(desktop, allowing({letters})).reason, Reason::notSelected);

  ASSERT_TRUE(rewriteClass(sheet.window(), "suite-letter", "suite-letter"));
  EXPECT_EQ(present(desktop.frontApplication()).bundleIdentifier, letters);
  const auto result = readFront(desktop, allowing({letters}));
  EXPECT_FALSE(holdsSheet(result)) << describe(result);
  EXPECT_EQ(result.reason, Reason::unsupportedApp) << describe(result);

  const auto both = readFront(desktop, allowing({letters, sheets}));
  EXPECT_TRUE(holdsSheet(both)) << "with both allowed the window is read: " << describe(both);
}

TEST(SharedProgram, AProgramOfOneEntryIsReadWhenItIsAllowed) {
  const Suite suite({"sheet"});
  auto desktop = suite.desktop();
  const ShownApplication sheet(desktop, suite.command("sheet"), "Suite sheet");
  ASSERT_TRUE(sheet.ready()) << "the sheet did not come to the front";
  EXPECT_EQ(present(desktop.frontApplication()).bundleIdentifier, sheets);
  const auto result = readFront(desktop, allowing({sheets}));
  EXPECT_TRUE(holdsSheet(result)) << describe(result);
}

}  // namespace
}  // namespace tessaryn::testing
