#include "capture/shown_application.hpp"

#include <optional>

#include "support/desktop/live_desktop.hpp"
#include "support/present.hpp"
#include "tessaryn/foundation/core/case_name.hpp"

namespace tessaryn::testing {

ShownApplication::ShownApplication(desktop::Desktop& desktop, const std::vector<std::string>& arguments,
                                   const std::string& title)
    : application_(std::make_unique<LaunchedApplication>(arguments, folder_ / "application.log")) {
  ready_ = waitForFrontWindow(desktop, pid(), title) && waitUntilSteady(desktop, pid());
  if (ready_) window_ = activeWindowID();
}

desktop::AtspiDesktop desktopWithEntries(const std::filesystem::path& home, const std::filesystem::path& system) {
  auto options = desktop::AtspiDesktop::defaultOptions();
  options.environment["HOME"] = home.string();
  options.environment.erase("XDG_DATA_HOME");
  options.environment["XDG_DATA_DIRS"] = system.string();
  return desktop::AtspiDesktop(options);
}

bool waitUntilSteady(desktop::Desktop& desktop, int pid) {
  constexpr int steadyLooks = 3;
  std::optional<desktop::Rect> frame;
  int steady = 0;
  return waitUntil([&] {
    const auto root = desktop.application(pid);
    const auto window = root ? desktop.focusedWindow(*root) : std::nullopt;
    const auto now = window ? desktop.inspect(*window).frame : std::nullopt;
    steady = now && now == frame ? steady + 1 : 0;
    frame = now;
    return steady >= steadyLooks;
  });
}

std::string activeWindowID() {
  auto output = present(commandOutput({"xdotool", "getactivewindow"}));
  while (!output.empty() && output.back() == '\n') output.pop_back();
  return output;
}

std::string propertyOf(const std::string& window, const std::string& property) {
  return commandOutput({"xprop", "-id", window, property}).value_or("");
}

bool rewriteClass(const std::string& window, const std::string& instance, const std::string& windowClass) {
  if (runCommand({"xdotool", "set_window", "--classname", instance, "--class", windowClass, window}) != 0) return false;
  return waitUntil([&] {
    return propertyOf(window, "WM_CLASS").find('"' + instance + "\", \"" + windowClass + '"') != std::string::npos;
  });
}

ActivityPreferences allowing(std::vector<std::string> identifiers) {
  ActivityPreferences preferences;
  preferences.allowedAppIDs = std::move(identifiers);
  return preferences;
}

ActivityReadResult readFront(desktop::Desktop& desktop, const ActivityPreferences& preferences) {
  return ActivityTextReader::read(desktop, present(desktop.frontApplication()), preferences);
}

std::string describe(const ActivityReadResult& result) {
  return std::string(caseName(result.reason)) + (result.observation ? ": " + result.observation->text : "");
}

}  // namespace tessaryn::testing
