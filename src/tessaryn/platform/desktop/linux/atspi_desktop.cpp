#include "tessaryn/platform/desktop/linux/atspi_desktop.hpp"

#include <unistd.h>

#include <algorithm>

#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/platform/desktop/linux/atspi/calls.hpp"
#include "tessaryn/platform/desktop/linux/atspi_observer.hpp"
#include "tessaryn/platform/desktop/linux/workspace/process_identity.hpp"
#include "tessaryn/platform/desktop/linux/workspace/window_owner.hpp"

extern char** environ;

namespace tessaryn::desktop {

using namespace atspi;

namespace {

constexpr const char* busLauncherName = "org.a11y.Bus";
constexpr const char* busLauncherPath = "/org/a11y/bus";
constexpr const char* statusInterface = "org.a11y.Status";
constexpr const char* defaultSystemBus = "unix:path=/run/dbus/system_bus_socket";

// Descents from a window to the element under a point.
constexpr int maximumPointDepth = 64;

/// The first candidate that is not empty, in the order of preference given.
std::string firstNonEmpty(std::initializer_list<std::string> candidates) {
  for (const auto& candidate : candidates) {
    if (!candidate.empty()) return candidate;
  }
  return {};
}

}  // namespace

AtspiDesktop::Options AtspiDesktop::defaultOptions() {
  Options options;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const auto equals = text.find('=');
    if (equals != std::string_view::npos) options.environment.emplace(text.substr(0, equals), text.substr(equals + 1));
  }
  return options;
}

AtspiDesktop::AtspiDesktop(Options options)
    : options_(std::move(options)),
      connections_(options_.environment, options_.callSeconds),
      display_(connections_.variable("DISPLAY")),
      memory_(connections_),
      settling_(connections_, memory_),
      visibility_(connections_, memory_),
      passedOver_(connections_, memory_),
      inspection_(connections_, memory_, settling_, visibility_),
      children_(connections_, memory_, settling_, passedOver_),
      placement_(connections_, memory_, settling_, visibility_),
      tableRows_(connections_, memory_),
      inView_(connections_, memory_, tableRows_),
      windows_(connections_, memory_, inView_),
      entries_(workspace::applicationFolders(connections_.variable("XDG_DATA_HOME"),
                                             connections_.variable("XDG_DATA_DIRS"), connections_.variable("HOME")),
               workspace::programPlaces(connections_.variable("PATH"), connections_.variable("HOME"))),
      logind_(firstNonEmpty(
                  {options_.systemBusAddress, connections_.variable("DBUS_SYSTEM_BUS_ADDRESS"), defaultSystemBus}),
              {static_cast<int>(getpid()), static_cast<unsigned>(getuid()), connections_.variable("XDG_SESSION_ID")}) {}

AtspiDesktop::~AtspiDesktop() = default;

// The workspace.

// The application is told by the process that created the window in front, never by what the
// window says of itself (see `workspace::ownerOf`).
std::optional<FrontApplication> AtspiDesktop::frontApplication() {
  auto* x = display_.get();
  if (x == nullptr) return std::nullopt;
  const auto window = x->activeWindow();
  if (!window) return std::nullopt;
  const auto process = window->creatorPid ? workspace::processIdentity(*window->creatorPid) : std::nullopt;
  return workspace::ownerOf(*window, process, entries_).application;
}

std::optional<double> AtspiDesktop::secondsSinceInput() {
  auto* x = display_.get();
  return x == nullptr ? std::nullopt : x->secondsSinceInput();
}

SessionState AtspiDesktop::sessionState() { return logind_.state(connections_.deadline()); }

bool AtspiDesktop::isTrusted() {
  if (connections_.isWayland() || display_.get() == nullptr) return false;
  auto* session = connections_.sessionBus();
  if (session == nullptr || connections_.accessibilityBus() == nullptr) return false;
  bus::CallBatch batch(*session);
  const auto call =
      batch.call(busLauncherName, busLauncherPath, propertiesInterface, "Get", "ss", statusInterface, "IsEnabled");
  batch.wait(connections_.deadline());
  return batch.reply(call).readVariantBoolean().value_or(false);
}

bool AtspiDesktop::requestTrust() {
  if (auto* session = connections_.sessionBus()) {
    bus::CallBatch batch(*session);
    batch.call(busLauncherName, busLauncherPath, propertiesInterface, "Set", "ssv", statusInterface, "IsEnabled", "b",
               1);
    batch.wait(connections_.deadline());
  }
  return isTrusted();
}

// Applications and windows.

std::optional<Element> AtspiDesktop::application(int pid) {
  auto* bus = connections_.accessibilityBus();
  if (bus == nullptr) return std::nullopt;
  const Deadline limit = connections_.deadline();
  bus::CallBatch list(*bus);
  const auto call = callChildren(list, Element{registryName, rootPath});
  list.wait(limit);
  const auto applications = list.reply(call).readReferences(longestChildList);
  if (!applications) return std::nullopt;

  bus::CallBatch owners(*bus);
  std::vector<std::size_t> calls;
  for (const auto& app : *applications) {
    calls.push_back(owners.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                "GetConnectionUnixProcessID", "s", app.busName.c_str()));
  }
  owners.wait(limit);
  for (std::size_t index = 0; index < applications->size(); ++index) {
    const auto owner = owners.reply(calls[index]).readUint32();
    if (owner && static_cast<int>(*owner) == pid) return elementOf((*applications)[index]);
  }
  return std::nullopt;
}

std::optional<Element> AtspiDesktop::focusedWindow(const Element& application) {
  for (const auto& window : windows_.of(application, connections_.deadline())) {
    if (window.active) return window.element;
  }
  return std::nullopt;
}

std::optional<Element> AtspiDesktop::mainWindow(const Element& application) {
  const auto windows = windows_.of(application, connections_.deadline());
  for (const auto& window : windows) {
    if (window.active) return window.element;
  }
  for (const auto& window : windows) {
    if (window.showing) return window.element;
  }
  return std::nullopt;
}

std::optional<Element> AtspiDesktop::focusedElement(const Element& application) {
  const Deadline limit = connections_.deadline();
  // Only the active window counts: browsers leave documents of other windows marked focused.
  for (const auto& window : windows_.of(application, limit)) {
    if (window.active) return windows_.focusInside(window, limit);
  }
  return std::nullopt;
}

std::optional<Element> AtspiDesktop::elementAtPosition(const Element& application, Point point) {
  auto* bus = connections_.accessibilityBus();
  if (bus == nullptr) return std::nullopt;
  const Deadline limit = connections_.deadline();
  auto windows = windows_.of(application, limit);
  std::stable_partition(windows.begin(), windows.end(),
                        [](const atspi::Windows::Window& window) { return window.active; });
  for (const auto& window : windows) {
    if (!window.showing || !window.frame || !window.frame->contains(point)) continue;
    Element current = window.element;
    for (int depth = 0; depth < maximumPointDepth; ++depth) {
      bus::CallBatch batch(*bus);
      const auto call = callAccessibleAtPoint(batch, current, point);
      batch.wait(limit);
      const auto deeper = elementOf(batch.reply(call).readReference());
      if (!deeper || *deeper == current) break;
      current = *deeper;
    }
    if (auto run = textRunAt(current, point, limit)) return run;
    return current;
  }
  return std::nullopt;
}

// GTK 4 marks nothing below its windows as showing; GTK names itself "GTK" with its version in
// either major version. GTK's grid lists the labels and fields of a form last one first, and other
// toolkits are not told apart for that: every one may.
ToolkitFacts AtspiDesktop::toolkitFacts(const Element& application) {
  const auto& toolkit = memory_.toolkit(application.busName, connections_.deadline());
  const bool gtk4 = toolkit.name == "GTK" && toolkit.version.starts_with("4.");
  return {.mayMarkNothingShowing = gtk4, .mayListChildrenBackward = true};
}

}  // namespace tessaryn::desktop

namespace tessaryn::desktop {

std::optional<CallLimit> AtspiDesktop::limitCalls(const std::optional<CallLimit>& limit) {
  return connections_.limitCalls(limit);
}

std::unique_ptr<Observer> AtspiDesktop::observe(const Element& application, std::span<const NotificationKind> kinds,
                                                const std::optional<Element>& subject) {
  const auto address = connections_.accessibilityBusAddress();
  if (!address || address->empty()) throw TessarynError::configuration("The accessibility bus could not be reached.");
  return std::make_unique<AtspiObserver>(*address, application, kinds, subject, options_.callSeconds);
}

}  // namespace tessaryn::desktop
