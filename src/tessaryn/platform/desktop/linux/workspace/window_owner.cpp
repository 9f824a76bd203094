#include "tessaryn/platform/desktop/linux/workspace/window_owner.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "tessaryn/foundation/text/case_mapping.hpp"
#include "tessaryn/platform/desktop/linux/workspace/bundle_identifier.hpp"

namespace tessaryn::desktop::workspace {

namespace {

// The name of an application of which nothing trustworthy is known.
constexpr std::string_view unknownName = "Unknown application";

// The name people see for a process whose application could not be told: never what the window
// claims, which may be another application's name.
std::string nameOfProcess(int pid, const std::optional<ProcessIdentity>& process) {
  if (process && !process->program.empty()) return process->program;
  if (pid > 0) return std::to_string(pid);
  return std::string(unknownName);
}

WindowOwner doubted(int pid, const std::optional<ProcessIdentity>& process, OwnerDoubt doubt) {
  FrontApplication application;
  application.pid = pid;
  application.name = nameOfProcess(pid, process);
  return {std::move(application), doubt};
}

WindowOwner namedByEntry(int pid, const DesktopEntry& entry, const std::optional<ProcessIdentity>& process) {
  FrontApplication application;
  application.pid = pid;
  application.bundleIdentifier = bundleIdentifierFor(entry.id);
  application.name = entry.name.empty() ? nameOfProcess(pid, process) : entry.name;
  application.entry = applicationEntry(entry);
  return {std::move(application), std::nullopt};
}

// The entries of the program besides the one that names the window, for the capture policy to
// weigh: another client may have written the class that chose among them.
std::vector<ProgramEntry> otherEntriesOf(const std::vector<DesktopEntry>& starting, const DesktopEntry* naming) {
  std::vector<ProgramEntry> others;
  for (const auto& entry : starting) {
    if (naming != nullptr && entry == *naming) continue;
    others.push_back({.bundleIdentifier = bundleIdentifierFor(entry.id),
                      .entry = applicationEntry(entry),
                      .couldBeTheWindow = entry.inEffect && entry.listed});
  }
  return others;
}

// The entry that the window class names must be one of those in effect that start the program;
// without one, the first of them is the application.
WindowOwner ownerWithEntries(int pid, const ProcessIdentity& process, const std::vector<DesktopEntry>& starting,
                             const std::optional<DesktopEntry>& named) {
  const auto isNamed = [&](const DesktopEntry& entry) { return entry.inEffect && (!named || entry.id == named->id); };
  const auto chosen = std::ranges::find_if(starting, isNamed);
  if (chosen == starting.end()) return doubted(pid, process, OwnerDoubt::classDisagrees);
  auto owner = namedByEntry(pid, *chosen, process);
  owner.application.otherEntries = otherEntriesOf(starting, &*chosen);
  return owner;
}

// A program without an entry in effect is known by its window class, which must then be the
// program's name: "Zenity" for the program zenity. A class that names an entry belongs to another
// application.
WindowOwner ownerWithoutEntry(int pid, const ProcessIdentity& process, const ActiveWindow& window,
                              const std::vector<DesktopEntry>& starting, const std::optional<DesktopEntry>& named) {
  const std::string& windowClass = window.windowClass.empty() ? window.instance : window.windowClass;
  if (named || !equalsIgnoringCase(windowClass, process.program)) {
    return doubted(pid, process, OwnerDoubt::classDisagrees);
  }
  FrontApplication application;
  application.pid = pid;
  application.bundleIdentifier = bundleIdentifierFor(windowClass);
  application.name = windowClass;
  application.otherEntries = otherEntriesOf(starting, nullptr);
  return {std::move(application), std::nullopt};
}

}  // namespace

WindowOwner ownerOf(const ActiveWindow& window, const std::optional<ProcessIdentity>& process,
                    DesktopEntries& entries) {
  if (!window.creatorPid) return doubted(0, std::nullopt, OwnerDoubt::creatorUnknown);
  const int pid = *window.creatorPid;
  if (!process) return doubted(pid, process, OwnerDoubt::processUnreadable);
  if (window.pid && *window.pid != pid) return doubted(pid, process, OwnerDoubt::pidDisagrees);
  const auto named = entries.entryFor(window.instance, window.windowClass);
  const auto starting = entries.entriesStarting(*process);
  if (std::ranges::none_of(starting, &DesktopEntry::inEffect)) {
    return ownerWithoutEntry(pid, *process, window, starting, named);
  }
  return ownerWithEntries(pid, *process, starting, named);
}

// The application is told by the process that created the window in front, never by what the
// window says of itself.
std::optional<FrontApplication> applicationInFront(DisplayConnection& display, DesktopEntries& entries) {
  const auto window = display.activeWindow();
  if (!window) return std::nullopt;
  const auto process = window->creatorPid ? processIdentity(*window->creatorPid) : std::nullopt;
  return ownerOf(*window, process, entries).application;
}

}  // namespace tessaryn::desktop::workspace
