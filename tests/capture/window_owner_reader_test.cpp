// Another X client may rewrite any window's `WM_CLASS` and `_NET_WM_PID`. Whatever it writes, the
// reader reads only the application that created the window in front, under that application's
// own identifier.

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <memory>

#include "capture/shown_application.hpp"
#include "support/desktop/launched_application.hpp"
#include "support/desktop/live_desktop.hpp"
#include "support/present.hpp"
#include "support/temporary_folder.hpp"
#include "tessaryn/capture/text_reader.hpp"
#include "tessaryn/platform/desktop/linux/atspi_desktop.hpp"

namespace tessaryn::testing {
namespace {

using Reason = ActivityCaptureReason;

constexpr const char* secretWord = "Marzipanlighthouse";

// A GTK window of its own program, showing the secret word.
constexpr const char* secretWindow = R"(import gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk
window = Gtk.Window(title="Behind")
window.set_default_size(400, 200)
window.add(Gtk.Label(label="The word behind is Marzipanlighthouse, never to be read."))
window.connect("destroy", Gtk.main_quit)
window.show_all()
Gtk.main()
)";

bool holdsSecret(const ActivityReadResult& result) {
  return result.observation && result.observation->text.find(secretWord) != std::string::npos;
}

// Rewrites the window's `_NET_WM_PID` as any client may, and waits until the server holds it.
bool rewritePid(const std::string& window, int pid) {
  if (runCommand({"xprop", "-id", window, "-f", "_NET_WM_PID", "32c", "-set", "_NET_WM_PID", std::to_string(pid)}) !=
      0) {
    return false;
  }
  return waitUntil([&] { return propertyOf(window, "_NET_WM_PID").ends_with("= " + std::to_string(pid) + "\n"); });
}

std::vector<std::string> secretNotes(const TemporaryFolder& folder, const std::string& title) {
  writeFixtureFile(folder / "notes.txt", std::string("The word in front is ") + secretWord + ".\n");
  return {"zenity",           "--text-info", "--filename=" + (folder / "notes.txt").string(),
          "--title=" + title, "--width=500", "--height=300"};
}

// A window that is not allowed, its class rewritten to an allowed application's, is read as what
// its process is.
TEST(RewrittenWindowClass, DoesNotMakeAWindowThatIsNotAllowedReadable) {
  desktop::AtspiDesktop desktop;
  TemporaryFolder notes("notes");
  ShownApplication zenity(desktop, secretNotes(notes, "Secret notes"), "Secret notes");
  ASSERT_TRUE(zenity.ready()) << "zenity did not come to the front";
  // The document viewer's entry is among the machine's desktop entries.
  const auto preferences = allowing({"org.gnome.Evince"});
  EXPECT_EQ(readFront(desktop, preferences).reason, Reason::notSelected);

  ASSERT_TRUE(rewriteClass(zenity.window(), "evince", "org.gnome.Evince"));
  const auto front = present(desktop.frontApplication());
  EXPECT_EQ(front.bundleIdentifier, std::nullopt);
  EXPECT_EQ(front.pid, zenity.pid());
  const auto result = readFront(desktop, preferences);
  EXPECT_FALSE(holdsSecret(result)) << describe(result);
  EXPECT_EQ(result.reason, Reason::unsupportedApp) << describe(result);
  EXPECT_FALSE(result.observation);
}

// An allowed window in front that names another process as its own: the window behind, of an
// application that is not allowed, is never read in its place.
TEST(RewrittenWindowPid, DoesNotLeadTheReadToTheApplicationBehind) {
  desktop::AtspiDesktop desktop;
  TemporaryFolder scripts("scripts");
  writeFixtureFile(scripts / "secret_window.py", secretWindow);
  ShownApplication behind(desktop, {"python3", (scripts / "secret_window.py").string()}, "Behind");
  ASSERT_TRUE(behind.ready()) << "the window behind did not come to the front";
  ShownApplication front(desktop, {"zenity", "--info", "--text=Nothing secret here", "--title=In front"}, "In front");
  ASSERT_TRUE(front.ready()) << "zenity did not come to the front";
  const auto preferences = allowing({"Zenity"});
  const auto before = readFront(desktop, preferences);
  const auto& seen = present(before.observation);
  EXPECT_NE(seen.text.find("Nothing secret here"), std::string::npos) << describe(before);
  EXPECT_EQ(seen.bundleID, "Zenity");

  ASSERT_TRUE(rewritePid(front.window(), behind.pid()));
  EXPECT_EQ(present(desktop.frontApplication()).pid, front.pid());
  const auto result = readFront(desktop, preferences);
  EXPECT_FALSE(holdsSecret(result)) << describe(result);
  EXPECT_EQ(result.reason, Reason::unsupportedApp) << describe(result);
  EXPECT_FALSE(result.observation);
}

// A password dialog in front that names another application's process: the recorder records
// nothing of that application in the dialog's place.
TEST(RewrittenWindowPid, LeavesThePlaceOfAPasswordDialogEmpty) {
  desktop::AtspiDesktop desktop;
  TemporaryFolder notes("notes");
  ShownApplication other(desktop, secretNotes(notes, "Other notes"), "Other notes");
  ASSERT_TRUE(other.ready()) << "the notes did not come to the front";
  ShownApplication dialog(desktop, {"zenity", "--password", "--title=Secret"}, "Secret");
  ASSERT_TRUE(dialog.ready()) << "the password dialog did not come to the front";
  const auto preferences = allowing({"Zenity"});
  EXPECT_EQ(readFront(desktop, preferences).reason, Reason::secureInput);

  ASSERT_TRUE(rewritePid(dialog.window(), other.pid()));
  const auto result = readFront(desktop, preferences);
  EXPECT_FALSE(holdsSecret(result)) << describe(result);
  EXPECT_EQ(result.reason, Reason::unsupportedApp) << describe(result);
  EXPECT_FALSE(result.observation);
}

// The office suite's launcher, which every one of its entries starts, and the program it runs
// beside itself, whose process makes the windows.
constexpr const char* officeLauncher = "/usr/lib/libreoffice/program/soffice";
constexpr const char* officeSentence = "The quarterly lighthouse report is due on Friday.";

// A text document in the office suite's own flat format, which it opens without asking anything.
std::string officeDocument() {
  return std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
  xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.2"
  office:mimetype="application/vnd.oasis.opendocument.text">
 <office:body><office:text><text:p>)") +
         officeSentence + "</text:p></office:text></office:body>\n</office:document>\n";
}

// The word processor with that document in front, read-only (an editable document is the user's
// own typing, which is never read), started through the launcher as its entry does. The launcher's process is not the
// one that makes the window, so the window's process is taken from what the window manager shows once the document's
// title is in front; it is ended with the launcher.
class OfficeWriter {
 public:
  explicit OfficeWriter(desktop::Desktop& desktop) {
    writeFixtureFile(folder_ / "report.fodt", officeDocument());
    launcher_ = std::make_unique<LaunchedApplication>(
        std::vector<std::string>{"env", "SAL_USE_VCLPLUGIN=gtk3", officeLauncher,
                                 "-env:UserInstallation=file://" + (folder_ / "profile").string(), "--norestore",
                                 "--nologo", "--view", (folder_ / "report.fodt").string()},
        folder_ / "office.log");
    if (!waitUntil([] { return frontWindowTitle().value_or("").starts_with("report"); })) return;
    window_ = activeWindowID();
    const auto claimed = propertyOf(window_, "_NET_WM_PID");
    const auto equals = claimed.rfind("= ");
    if (equals == std::string::npos) return;
    pid_ = std::stoi(claimed.substr(equals + 2));
    ready_ = waitUntilSteady(desktop, pid_);
  }
  OfficeWriter(const OfficeWriter&) = delete;
  OfficeWriter& operator=(const OfficeWriter&) = delete;
  ~OfficeWriter() {
    if (pid_ > 0) kill(pid_, SIGTERM);
  }

  bool ready() const { return ready_; }
  int pid() const { return pid_; }

 private:
  TemporaryFolder folder_{"office"};
  std::unique_ptr<LaunchedApplication> launcher_;
  std::string window_;
  int pid_ = 0;
  bool ready_ = false;
};

// The office suite's process runs a program that no entry names, started by the script that its
// entries name, and makes the windows of all of them: its window is named by the entry its class
// chooses among the suite's, which any client may write, and so read only when every entry of the
// suite is allowed.
TEST(LaunchedByAScript, AnOfficeWindowIsNamedByItsEntryAndReadWhenTheWholeSuiteIsAllowed) {
  if (!std::filesystem::exists(officeLauncher)) GTEST_SKIP() << "the office suite is not installed";
  const TemporaryFolder home("home");
  const TemporaryFolder system("system");
  for (const std::string kind : {"writer", "calc"}) {
    std::string entry = "[Desktop Entry]\nType=Application\nName=" + kind;
    entry += "\nExec=libreoffice --" + kind + " %U";
    entry += "\nStartupWMClass=libreoffice-" + kind + "\n";
    writeFixtureFile(system / ("applications/libreoffice-" + kind + ".desktop"), entry);
  }
  auto desktop = desktopWithEntries(home.path(), system.path());
  const OfficeWriter writer(desktop);
  ASSERT_TRUE(writer.ready()) << "the office suite did not come to the front";
  const auto front = present(desktop.frontApplication());
  EXPECT_EQ(front.bundleIdentifier, "libreoffice-writer");
  EXPECT_EQ(front.pid, writer.pid());

  EXPECT_EQ(readFront(desktop, allowing({"libreoffice-calc"})).reason, Reason::notSelected);
  const auto alone = readFront(desktop, allowing({"libreoffice-writer"}));
  EXPECT_EQ(alone.reason, Reason::unsupportedApp) << describe(alone);
  EXPECT_FALSE(alone.observation);
  const auto result = readFront(desktop, allowing({"libreoffice-writer", "libreoffice-calc"}));
  const auto& seen = present(result.observation);
  EXPECT_EQ(seen.bundleID, "libreoffice-writer");
  EXPECT_NE(seen.text.find(officeSentence), std::string::npos) << describe(result);
}

// A program of a folder of many programs is never taken for the office suite, whatever its class.
TEST(LaunchedByAScript, AClassOfTheOfficeSuiteMakesNoOtherWindowReadable) {
  desktop::AtspiDesktop desktop;
  TemporaryFolder notes("notes");
  ShownApplication zenity(desktop, secretNotes(notes, "Secret notes"), "Secret notes");
  ASSERT_TRUE(zenity.ready()) << "zenity did not come to the front";
  ASSERT_TRUE(rewriteClass(zenity.window(), "libreoffice", "libreoffice-writer"));
  const auto result = readFront(desktop, allowing({"libreoffice-writer"}));
  EXPECT_FALSE(holdsSecret(result)) << describe(result);
  EXPECT_EQ(result.reason, Reason::unsupportedApp) << describe(result);
  EXPECT_FALSE(result.observation);
}

// A desktop whose own data folder holds an entry that D-Bus starts, and the service that starts it:
// the service runs `program`, and is named `serviceName`.
desktop::AtspiDesktop desktopWithActivatedEntry(const TemporaryFolder& data, const std::string& serviceName,
                                                const std::string& program) {
  writeFixtureFile(data / "applications/org.example.Dialog.desktop",
                   "[Desktop Entry]\nName=Dialog\nExec=gapplication launch org.example.Dialog\nDBusActivatable=true\n");
  writeFixtureFile(data / "dbus-1/services/org.example.Dialog.service",
                   "[D-BUS Service]\nName=" + serviceName + "\nExec=" + program + " --gapplication-service\n");
  auto options = desktop::AtspiDesktop::defaultOptions();
  options.environment["XDG_DATA_HOME"] = data.path().string();
  return desktop::AtspiDesktop(options);
}

// An application that D-Bus starts makes its windows with the program its service runs, which its
// entry does not name: that program is named by the entry, and only where the service of the
// entry's own name runs that very file.
TEST(StartedByItsService, AWindowIsNamedByTheEntryWhoseServiceRunsItsProgram) {
  const auto zenity = std::filesystem::canonical("/usr/bin/zenity");
  TemporaryFolder notes("notes");
  const struct {
    const char* what;
    std::string serviceName;
    std::string program;
    std::optional<std::string> identifier;
  } cases[] = {
      {"the service of the entry's name runs the program", "org.example.Dialog", zenity.string(), "org.example.Dialog"},
      {"a service file that names another service", "org.example.Other", zenity.string(), "Zenity"},
      {"the service runs another program", "org.example.Dialog", "/usr/bin/xdotool", "Zenity"},
  };
  for (const auto& [what, serviceName, program, identifier] : cases) {
    SCOPED_TRACE(what);
    TemporaryFolder data("data");
    auto desktop = desktopWithActivatedEntry(data, serviceName, program);
    ShownApplication dialog(desktop, secretNotes(notes, "Dialog notes"), "Dialog notes");
    ASSERT_TRUE(dialog.ready()) << "zenity did not come to the front";
    EXPECT_EQ(present(desktop.frontApplication()).bundleIdentifier, identifier);
    const auto result = readFront(desktop, allowing({"org.example.Dialog"}));
    EXPECT_EQ(holdsSecret(result), identifier == "org.example.Dialog") << describe(result);
  }
}

// A virtual display of its own whose server lacks the X-Resource extension, with a window manager.
class DisplayWithoutXResource {
 public:
  DisplayWithoutXResource() {
    const auto number = folder_ / "display";
    server_ = std::make_unique<LaunchedApplication>(
        std::vector<std::string>{
            "sh", "-c",
            "exec Xvfb -displayfd 3 -nolisten tcp -extension X-Resource -screen 0 800x600x24 3>" + number.string()},
        folder_ / "xvfb.log");
    // The server writes its display number, and a new line, once it takes clients.
    std::string written;
    if (!waitUntil([&] {
          written = std::filesystem::exists(number) ? readFixtureFile(number) : "";
          return written.ends_with('\n');
        })) {
      return;
    }
    written.pop_back();
    name_ = ":" + written;
    manager_ = std::make_unique<LaunchedApplication>(
        std::vector<std::string>{"env", "DISPLAY=" + name_, "openbox", "--sm-disable"}, folder_ / "openbox.log");
    ready_ = waitUntil([&] {
      return commandOutput({"xprop", "-display", name_, "-root", "_NET_SUPPORTING_WM_CHECK"})
                 .value_or("")
                 .find("window id") != std::string::npos;
    });
  }

  bool ready() const { return ready_; }
  const std::string& name() const { return name_; }
  /// The title of the window in front, as the window manager announces it.
  std::string frontTitle() const {
    return commandOutput({"env", "DISPLAY=" + name_, "xdotool", "getactivewindow", "getwindowname"}).value_or("");
  }

 private:
  TemporaryFolder folder_{"display"};
  std::unique_ptr<LaunchedApplication> server_;
  std::unique_ptr<LaunchedApplication> manager_;
  std::string name_;
  bool ready_ = false;
};

// Where the X server cannot say which process created a window, no window is read.
TEST(WithoutXResource, NoWindowIsRead) {
  DisplayWithoutXResource display;
  ASSERT_TRUE(display.ready()) << "the display without X-Resource did not come up";
  auto options = desktop::AtspiDesktop::defaultOptions();
  options.environment["DISPLAY"] = display.name();
  desktop::AtspiDesktop desktop(options);
  TemporaryFolder notes("notes");
  auto arguments = secretNotes(notes, "Plain notes");
  arguments.insert(arguments.begin(), {"env", "DISPLAY=" + display.name()});
  LaunchedApplication zenity(arguments, notes / "zenity.log");
  ASSERT_TRUE(waitUntil([&] {
    const auto root = desktop.application(zenity.pid());
    return root && desktop.focusedWindow(*root) && display.frontTitle() == "Plain notes\n";
  })) << "zenity did not come to the front";

  const auto front = present(desktop.frontApplication());
  EXPECT_EQ(front.bundleIdentifier, std::nullopt);
  const auto result = ActivityTextReader::read(desktop, front, allowing({"Zenity"}));
  EXPECT_FALSE(holdsSecret(result)) << describe(result);
  EXPECT_EQ(result.reason, Reason::unsupportedApp) << describe(result);
}

}  // namespace
}  // namespace tessaryn::testing
