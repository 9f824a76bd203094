// Whose window is in front: the process that the X server says created it, named by the desktop
// entries, with the window's own claims only checked against it.

#include <gtest/gtest.h>
#include <unistd.h>

#include "support/present.hpp"
#include "support/temporary_folder.hpp"
#include "tessaryn/platform/desktop/linux/workspace/process_identity.hpp"
#include "tessaryn/platform/desktop/linux/workspace/window_owner.hpp"

namespace tessaryn::testing {
namespace {

using desktop::workspace::OwnerDoubt;
using desktop::workspace::ProcessIdentity;

// A process folder as the kernel shows it: the file it runs and its command line.
void writeProcess(const TemporaryFolder& processes, int pid, const std::string& executable,
                  const std::string& commandLine) {
  const auto folder = processes / std::to_string(pid);
  writeFixtureFile(folder / "cmdline", commandLine);
  std::filesystem::create_symlink(executable, folder / "exe");
}

TEST(ProcessIdentity, IsTheFileItRunsOrForAnInterpreterItsScript) {
  TemporaryFolder processes("proc");
  using namespace std::string_literals;
  writeProcess(processes, 10, "/usr/bin/zenity", "zenity\0--info\0"s);
  writeProcess(processes, 11, "/usr/lib/firefox-esr/firefox-esr", "/usr/bin/firefox-esr\0-P\0"s);
  writeProcess(processes, 12, "/usr/bin/python3.11", "python3\0-u\0/tmp/x/window.py\0--big\0"s);
  writeProcess(processes, 13, "/usr/bin/python3.11", "/usr/bin/python3\0"s);
  // A process may write its own command line; only an interpreter's is believed.
  writeProcess(processes, 14, "/usr/bin/zenity", "firefox-esr\0"s);
  writeProcess(processes, 15, "/usr/bin/evince (deleted)", "evince\0"s);
  const std::pair<int, std::optional<ProcessIdentity>> cases[] = {
      {10, ProcessIdentity{"zenity", "zenity", "/usr/bin/zenity"}},
      {11, ProcessIdentity{"firefox-esr", "firefox-esr", "/usr/lib/firefox-esr/firefox-esr"}},
      {12, ProcessIdentity{"python3.11", "window.py", "/usr/bin/python3.11"}},
      {13, ProcessIdentity{"python3.11", "python3.11", "/usr/bin/python3.11"}},
      {14, ProcessIdentity{"zenity", "zenity", "/usr/bin/zenity"}},
      {15, ProcessIdentity{"evince", "evince", "/usr/bin/evince"}},
      {16, std::nullopt},
      {0, std::nullopt},
  };
  for (const auto& [pid, expected] : cases) {
    EXPECT_EQ(desktop::workspace::processIdentity(pid, processes.path()), expected) << pid;
  }
  EXPECT_EQ(present(desktop::workspace::processIdentity(getpid())).program, "test_platform");
}

// Two entries that start zenity (the first by ID names its windows unless their class chooses the
// other), a script with an entry, an interpreter's own entry, and a browser.
class WindowOwnerTest : public ::testing::Test {
 protected:
  WindowOwnerTest() {
    const auto applications = folder_ / "applications";
    writeFixtureFile(applications / "org.example.Dialogs.desktop", "[Desktop Entry]\nName=Dialogs\nExec=zenity %U\n");
    writeFixtureFile(applications / "org.example.Question.desktop",
                     "[Desktop Entry]\nName=Ask\nExec=zenity --question\nStartupWMClass=ask\n");
    writeFixtureFile(applications / "org.example.Tool.desktop",
                     "[Desktop Entry]\nName=Tool\nExec=python3 -u /opt/tool/tool.py %F\n");
    writeFixtureFile(applications / "firefox-esr.desktop",
                     "[Desktop Entry]\nName=Firefox ESR\nExec=/usr/lib/firefox-esr/firefox-esr %u\n"
                     "StartupWMClass=firefox-esr\n");
    writeFixtureFile(applications / "python3.11.desktop", "[Desktop Entry]\nName=Python\nExec=/usr/bin/python3.11\n");
  }

  desktop::workspace::WindowOwner ownerOf(const desktop::workspace::ActiveWindow& window,
                                          const std::optional<ProcessIdentity>& process) {
    return desktop::workspace::ownerOf(window, process, entries_);
  }

  TemporaryFolder folder_{"entries"};
  desktop::workspace::DesktopEntries entries_{{folder_ / "applications"}};
};

struct OwnerCase {
  const char* what;
  desktop::workspace::ActiveWindow window;
  std::optional<ProcessIdentity> process;
  std::optional<std::string> identifier;
  std::optional<OwnerDoubt> doubt;
};

TEST_F(WindowOwnerTest, IsTheProcessThatCreatedTheWindowNamedByItsEntry) {
  const ProcessIdentity zenity{"zenity", "zenity"};
  const ProcessIdentity gedit{"gedit", "gedit"};
  const ProcessIdentity tool{"python3.11", "tool.py"};
  const ProcessIdentity script{"python3.11", "window.py"};
  const ProcessIdentity firefox{"firefox-esr", "firefox-esr"};
  const OwnerCase cases[] = {
      {"the entry that starts the program", {1, 7, 7, "zenity", "Zenity"}, zenity, "org.example.Dialogs", {}},
      {"no _NET_WM_PID is needed", {1, 7, {}, "zenity", "Zenity"}, zenity, "org.example.Dialogs", {}},
      {"the class chooses among the program's entries", {1, 7, 7, "ask", "Ask"}, zenity, "org.example.Question", {}},
      {"an interpreter's script", {1, 7, 7, "tool.py", "Tool.py"}, tool, "org.example.Tool", {}},
      {"a class that names nothing is no hint", {1, 7, 7, "Navigator", "Other"}, firefox, "org.mozilla.firefox", {}},
      {"a program without entry goes by its class", {1, 7, 7, "gedit", "Gedit"}, gedit, "Gedit", {}},
      {"a script without entry goes by its class", {1, 7, 7, "window.py", "Window.py"}, script, "Window.py", {}},
      {"the X server cannot tell", {1, {}, 7, "zenity", "Zenity"}, zenity, {}, OwnerDoubt::creatorUnknown},
      {"the process is gone", {1, 7, 7, "zenity", "Zenity"}, {}, {}, OwnerDoubt::processUnreadable},
      {"_NET_WM_PID names another process", {1, 7, 8, "zenity", "Zenity"}, zenity, {}, OwnerDoubt::pidDisagrees},
      {"a class of another entry", {1, 7, 7, "Navigator", "firefox-esr"}, zenity, {}, OwnerDoubt::classDisagrees},
      {"another entry for a program without one",
       {1, 7, 7, "zenity", "firefox-esr"},
       gedit,
       {},
       OwnerDoubt::classDisagrees},
      {"another name for a program without entry",
       {1, 7, 7, "zenity", "Zenity"},
       gedit,
       {},
       OwnerDoubt::classDisagrees},
      {"no class for a program without entry", {1, 7, 7, "", ""}, gedit, {}, OwnerDoubt::classDisagrees},
  };
  for (const auto& [what, window, process, identifier, doubt] : cases) {
    const auto owner = ownerOf(window, process);
    EXPECT_EQ(owner.application.bundleIdentifier, identifier) << what;
    EXPECT_EQ(owner.doubt, doubt) << what;
    EXPECT_EQ(owner.application.pid, window.creatorPid.value_or(0)) << what;
    EXPECT_FALSE(owner.application.name.empty()) << what;
  }
}

TEST_F(WindowOwnerTest, ADoubtedWindowNeverTakesTheNameItClaims) {
  const auto owner = ownerOf({1, 7, 7, "Navigator", "firefox-esr"}, ProcessIdentity{"zenity", "zenity"});
  EXPECT_EQ(owner.application.name, "zenity");
  EXPECT_FALSE(owner.application.entry);
  const auto named = ownerOf({1, 7, 7, "zenity", "Zenity"}, ProcessIdentity{"zenity", "zenity"});
  EXPECT_EQ(named.application.name, "Dialogs");
  EXPECT_TRUE(named.application.entry);
}

// Applications whose process is not the program their entry names: an office suite whose entries
// start a launcher script that runs a program beside it, and a terminal that D-Bus starts. Beside
// them, programs that share the folders of many applications, and an entry whose D-Bus service is
// another's.
class ProgramPlaceTest : public ::testing::Test {
 protected:
  ProgramPlaceTest() {
    const auto office = folder_ / "lib/office/program";
    writeFixtureFile(office / "soffice", "#!/bin/sh\nexec soffice.bin \"$@\"\n");
    writeFixtureFile(office / "soffice.bin", "");
    writeFixtureFile(office / "oosplash", "");
    writeFixtureFile(office / "python3.11", "");
    writeFixtureFile(folder_ / "bin/zenity", "");
    writeFixtureFile(folder_ / "bin/launch-tool", "#!/bin/sh\n");
    writeFixtureFile(folder_ / "bin/other-tool", "");
    writeFixtureFile(folder_ / "home/run-notes", "#!/bin/sh\n");
    writeFixtureFile(folder_ / "home/other", "");
    writeFixtureFile(folder_ / "open/launch", "#!/bin/sh\n");
    writeFixtureFile(folder_ / "open/other", "");
    std::filesystem::permissions(folder_ / "open", std::filesystem::perms::all);
    writeFixtureFile(folder_ / "libexec/terminal-server", "");
    writeFixtureFile(folder_ / "libexec/other-server", "");
    std::filesystem::create_symlink(office / "soffice", folder_ / "bin/libreoffice");

    const auto applications = folder_ / "applications";
    writeFixtureFile(applications / "libreoffice-writer.desktop",
                     "[Desktop Entry]\nName=Writer\nExec=libreoffice --writer %U\nStartupWMClass=libreoffice-writer\n");
    writeFixtureFile(applications / "libreoffice-calc.desktop",
                     "[Desktop Entry]\nName=Calc\nExec=libreoffice --calc %U\nStartupWMClass=libreoffice-calc\n");
    writeFixtureFile(applications / "org.example.Tool.desktop", "[Desktop Entry]\nName=Tool\nExec=launch-tool\n");
    writeFixtureFile(applications / "org.example.Notes.desktop",
                     "[Desktop Entry]\nName=Notes\nExec=" + (folder_ / "home/run-notes").string() + "\n");
    writeFixtureFile(applications / "org.example.Open.desktop",
                     "[Desktop Entry]\nName=Open\nExec=" + (folder_ / "open/launch").string() + "\n");
    writeFixtureFile(applications / "org.gnome.Terminal.desktop",
                     "[Desktop Entry]\nName=Terminal\nExec=gnome-terminal --window\nDBusActivatable=true\n");
    writeFixtureFile(applications / "org.example.Borrowed.desktop",
                     "[Desktop Entry]\nName=Borrowed\nExec=borrowed\nDBusActivatable=true\n");
    const auto services = folder_ / "dbus-1/services";
    writeFixtureFile(services / "org.gnome.Terminal.service", "[D-BUS Service]\nName=org.gnome.Terminal\nExec=" +
                                                                  (folder_ / "libexec/terminal-server").string() +
                                                                  " --app-id org.gnome.Terminal\n");
    // A service file of one name that claims another's: the bus would never start it for that entry.
    writeFixtureFile(services / "org.example.Borrowed.service", "[D-BUS Service]\nName=org.gnome.Terminal\nExec=" +
                                                                    (folder_ / "libexec/other-server").string() + "\n");
  }

  ProcessIdentity process(const std::filesystem::path& relative, const std::string& program = "") const {
    const auto file = folder_ / relative;
    const auto executable = file.filename().string();
    return {executable, program.empty() ? executable : program, file};
  }

  desktop::workspace::WindowOwner ownerOf(const std::string& instance, const std::string& windowClass,
                                          const ProcessIdentity& process) {
    return desktop::workspace::ownerOf({1, 7, 7, instance, windowClass}, process, entries_);
  }

  TemporaryFolder folder_{"places"};
  desktop::workspace::DesktopEntries entries_{{folder_ / "applications"}, {{folder_ / "bin"}, {folder_ / "home"}}};
};

TEST_F(ProgramPlaceTest, NameAProgramBesideItsEntrysLauncherOrStartedByItsService) {
  struct PlaceCase {
    const char* what;
    std::string instance;
    std::string windowClass;
    ProcessIdentity process;
    std::optional<std::string> identifier;
  };
  const PlaceCase cases[] = {
      {"the office's program, its class choosing Writer", "libreoffice", "libreoffice-writer",
       process("lib/office/program/soffice.bin"), "libreoffice-writer"},
      {"the same program, its class choosing Calc", "libreoffice", "libreoffice-calc",
       process("lib/office/program/soffice.bin"), "libreoffice-calc"},
      {"another program of the office's own folder", "libreoffice", "libreoffice-writer",
       process("lib/office/program/oosplash"), "libreoffice-writer"},
      {"the service's program of an activatable entry", "gnome-terminal-server", "Gnome-terminal",
       process("libexec/terminal-server"), "org.gnome.Terminal"},
      {"a program of a shared folder that claims the office",
       "libreoffice",
       "libreoffice-writer",
       process("bin/zenity"),
       {}},
      {"a program beside a launcher in a folder of PATH", "launch-tool", "Launch-tool", process("bin/other-tool"), {}},
      {"a program beside a launcher in the home folder", "run-notes", "Run-notes", process("home/other"), {}},
      {"a program beside a launcher in a folder others write", "launch", "Launch", process("open/other"), {}},
      {"a script run by an interpreter in the office's folder",
       "libreoffice",
       "libreoffice-writer",
       process("lib/office/program/python3.11", "notes.py"),
       {}},
      {"another program beside the service's",
       "gnome-terminal-server",
       "Gnome-terminal",
       process("libexec/other-server"),
       {}},
      {"a program that a service of another name runs", "borrowed", "Borrowed", process("libexec/other-server"), {}},
  };
  for (const auto& [what, instance, windowClass, process, identifier] : cases) {
    const auto owner = ownerOf(instance, windowClass, process);
    EXPECT_EQ(owner.application.bundleIdentifier, identifier) << what;
    EXPECT_EQ(owner.doubt.has_value(), !identifier.has_value()) << what;
  }
}

// The user's own folder over the system's: entries that share one program, one that menus do not
// list, entries of the user's that shadow a system entry of the same ID (one starting another
// program, one leaving out the Security category, one hiding it), a user's service file alone for
// a system entry, and a user's own launcher.
class ProgramEntriesTest : public ::testing::Test {
 protected:
  ProgramEntriesTest() {
    writeFixtureFile(folder_ / "bin/editor-server", "");
    writeFixtureFile(folder_ / "bin/zenity", "");
    const auto system = folder_ / "system/applications";
    writeFixtureFile(system / "org.example.Letters.desktop",
                     "[Desktop Entry]\nName=Letters\nExec=suite --letter\nStartupWMClass=suite-letter\n");
    writeFixtureFile(system / "org.example.Sheets.desktop",
                     "[Desktop Entry]\nName=Sheets\nExec=suite --sheet\nStartupWMClass=suite-sheet\n");
    writeFixtureFile(system / "org.example.Filters.desktop",
                     "[Desktop Entry]\nName=Filters\nExec=suite %U\nNoDisplay=true\n");
    writeFixtureFile(system / "org.example.Viewer.desktop", "[Desktop Entry]\nName=Viewer\nExec=viewer %U\n");
    writeFixtureFile(system / "org.example.Vault.desktop",
                     "[Desktop Entry]\nName=Vault\nExec=vault\nCategories=Utility;Security;\n");
    writeFixtureFile(system / "org.example.Notes.desktop", "[Desktop Entry]\nName=Notes\nExec=notes\n");
    writeFixtureFile(system / "org.example.Editor.desktop",
                     "[Desktop Entry]\nName=Editor\nExec=editor\nDBusActivatable=true\n");
    writeFixtureFile(
        folder_ / "system/dbus-1/services/org.example.Editor.service",
        "[D-BUS Service]\nName=org.example.Editor\nExec=" + (folder_ / "bin/editor-server").string() + "\n");
    const auto user = folder_ / "home/.local/share/applications";
    writeFixtureFile(user / "org.example.Viewer.desktop", "[Desktop Entry]\nName=Viewer\nExec=zenity\n");
    writeFixtureFile(user / "org.example.Vault.desktop",
                     "[Desktop Entry]\nName=Vault\nExec=vault\nCategories=Utility;\n");
    writeFixtureFile(user / "org.example.Notes.desktop", "[Desktop Entry]\nName=Notes\nExec=notes\nHidden=true\n");
    writeFixtureFile(user / "org.example.Mine.desktop", "[Desktop Entry]\nName=Mine\nExec=my-tool\n");
    // A service file of the user's for the system's editor, that would have it run zenity.
    writeFixtureFile(folder_ / "home/.local/share/dbus-1/services/org.example.Editor.service",
                     "[D-BUS Service]\nName=org.example.Editor\nExec=" + (folder_ / "bin/zenity").string() + "\n");
  }

  desktop::workspace::WindowOwner ownerOf(const std::string& windowClass, const ProcessIdentity& process) {
    return desktop::workspace::ownerOf({1, 7, 7, windowClass, windowClass}, process, entries_);
  }
  ProcessIdentity program(const std::string& name) const { return {name, name, folder_ / "elsewhere" / name}; }
  ProcessIdentity file(const std::string& relative) const {
    const auto path = folder_ / relative;
    return {path.filename().string(), path.filename().string(), path};
  }

  TemporaryFolder folder_{"program-entries"};
  desktop::workspace::DesktopEntries entries_{
      desktop::workspace::applicationFolders("", (folder_ / "system").string(), (folder_ / "home").string())};
};

TEST_F(ProgramEntriesTest, NameAWindowByOneAndListTheOthersOfItsProgram) {
  using Other = std::pair<std::string, bool>;  // An identifier, and whether the window could be it.
  struct Case {
    const char* what;
    std::string windowClass;
    ProcessIdentity process;
    std::optional<std::string> identifier;
    std::vector<Other> others;
  };
  const Case cases[] = {
      {"the class chooses one of the program's entries",
       "suite-sheet",
       program("suite"),
       "org.example.Sheets",
       {{"org.example.Filters", false}, {"org.example.Letters", true}}},
      {"a class rewritten to another of them",
       "suite-letter",
       program("suite"),
       "org.example.Letters",
       {{"org.example.Filters", false}, {"org.example.Sheets", true}}},
      {"the viewer, its entry shadowed by the user's of the same ID",
       "Viewer",
       program("viewer"),
       "org.example.Viewer",
       {{"org.example.Viewer", false}}},
      {"the user's entry of the viewer's ID names only the viewer's program",
       "org.example.Viewer",
       program("zenity"),
       {},
       {}},
      {"the user's entry of the vault's ID speaks beside the system's",
       "Vault",
       program("vault"),
       "org.example.Vault",
       {{"org.example.Vault", false}}},
      {"an entry the user hid still speaks of its program",
       "Notes",
       program("notes"),
       "Notes",
       {{"org.example.Notes", false}, {"org.example.Notes", false}}},
      {"the editor's own service names its program",
       "Editor-server",
       file("bin/editor-server"),
       "org.example.Editor",
       {}},
      {"the user's service file lends zenity no system entry", "Zenity", file("bin/zenity"), "Zenity", {}},
      {"the user's own launcher", "my-tool", program("my-tool"), "org.example.Mine", {}},
  };
  for (const auto& [what, windowClass, process, identifier, others] : cases) {
    const auto owner = ownerOf(windowClass, process);
    EXPECT_EQ(owner.application.bundleIdentifier, identifier) << what;
    std::vector<Other> seen;
    seen.reserve(owner.application.otherEntries.size());
    for (const auto& other : owner.application.otherEntries) {
      seen.emplace_back(other.bundleIdentifier.value_or(""), other.couldBeTheWindow);
    }
    EXPECT_EQ(seen, others) << what;
  }
}

}  // namespace
}  // namespace tessaryn::testing
