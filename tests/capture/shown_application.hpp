#pragma once

// An application that a test starts and reads once it is in front, and what any other client of
// the display may do to its window: the pieces of the tests of who owns the window in front.

#include <memory>
#include <string>
#include <vector>

#include "support/desktop/launched_application.hpp"
#include "support/temporary_folder.hpp"
#include "tessaryn/capture/text_reader.hpp"
#include "tessaryn/platform/desktop/linux/atspi_desktop.hpp"

namespace tessaryn::testing {

/// An application started by a test, in front once `ready`: its window has the title, is on the
/// accessibility bus and has kept its place for a few looks, so that a read does not end as changed.
class ShownApplication {
 public:
  ShownApplication(desktop::Desktop& desktop, const std::vector<std::string>& arguments, const std::string& title);

  bool ready() const { return ready_; }
  int pid() const { return application_->pid(); }
  /// Its window in front, as xdotool names it.
  const std::string& window() const { return window_; }
  const TemporaryFolder& folder() const { return folder_; }

 private:
  TemporaryFolder folder_{"application"};
  std::unique_ptr<LaunchedApplication> application_;
  std::string window_;
  bool ready_ = false;
};

/// A desktop whose user has the home folder `home`, with the user's own desktop entries and D-Bus
/// services below its .local/share, and whose system's are those below `system` alone, in place of
/// the machine's.
desktop::AtspiDesktop desktopWithEntries(const std::filesystem::path& home, const std::filesystem::path& system);

/// Waits until the window of `pid` that the desktop reads has kept its place for a few looks.
bool waitUntilSteady(desktop::Desktop& desktop, int pid);

/// The X window in front, as xdotool names it.
std::string activeWindowID();
/// What the X server holds of a window's property, as xprop shows it.
std::string propertyOf(const std::string& window, const std::string& property);
/// Rewrites the window's `WM_CLASS` as any client may, and waits until the server holds it.
bool rewriteClass(const std::string& window, const std::string& instance, const std::string& windowClass);

ActivityPreferences allowing(std::vector<std::string> identifiers);
/// Reads the application in front, which must be there.
ActivityReadResult readFront(desktop::Desktop& desktop, const ActivityPreferences& preferences);
/// The reason of a read, and its text when it has one.
std::string describe(const ActivityReadResult& result);

}  // namespace tessaryn::testing
