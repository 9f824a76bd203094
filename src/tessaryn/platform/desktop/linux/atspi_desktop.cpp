#include "tessaryn/platform/desktop/linux/atspi_desktop.hpp"

#include <unistd.h>

#include <algorithm>

#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/platform/desktop/linux/atspi_calls.hpp"
#include "tessaryn/platform/desktop/linux/atspi_observer.hpp"
#include "tessaryn/platform/desktop/linux/bundle_identifier.hpp"

extern char** environ;

namespace tessaryn::desktop {

using namespace atspi;

namespace {

constexpr const char* busLauncherName = "org.a11y.Bus";
constexpr const char* busLauncherPath = "/org/a11y/bus";
constexpr const char* statusInterface = "org.a11y.Status";
constexpr const char* defaultSystemBus = "unix:path=/run/dbus/system_bus_socket";

// Bounds of the search for the focus when the application cannot be asked for it directly.
constexpr int maximumFocusDepth = 64;
constexpr std::size_t maximumFocusNodes = 20000;
// Applications are asked for the focused element and answer with a few candidates at most.
constexpr int focusCandidates = 8;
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
      entries_(applicationFolders(variable("XDG_DATA_HOME"), variable("XDG_DATA_DIRS"), variable("HOME"))),
      logind_(firstNonEmpty({options_.systemBusAddress, variable("DBUS_SYSTEM_BUS_ADDRESS"), defaultSystemBus}),
              {static_cast<int>(getpid()), static_cast<unsigned>(getuid()), variable("XDG_SESSION_ID")}) {}

AtspiDesktop::~AtspiDesktop() = default;

std::string AtspiDesktop::variable(const std::string& name) const {
  const auto found = options_.environment.find(name);
  return found == options_.environment.end() ? std::string() : found->second;
}

Deadline AtspiDesktop::deadline() const { return Deadline::after(options_.callSeconds); }

bus::BusConnection* AtspiDesktop::sessionBus() {
  if (sessionBus_.isOpen()) return &sessionBus_;
  const std::string runtime = variable("XDG_RUNTIME_DIR");
  const std::string address =
      firstNonEmpty({variable("DBUS_SESSION_BUS_ADDRESS"), runtime.empty() ? "" : "unix:path=" + runtime + "/bus"});
  if (address.empty()) return nullptr;
  try {
    sessionBus_ = bus::BusConnection::open(address);
  } catch (const std::exception&) {
    return nullptr;
  }
  return &sessionBus_;
}

std::optional<std::string> AtspiDesktop::accessibilityBusAddress() {
  if (auto address = variable("AT_SPI_BUS_ADDRESS"); !address.empty()) return address;
  auto* session = sessionBus();
  if (session == nullptr) return std::nullopt;
  bus::CallBatch batch(*session);
  const auto call = batch.call(busLauncherName, busLauncherPath, busLauncherName, "GetAddress");
  batch.wait(deadline());
  return batch.reply(call).readString();
}

bus::BusConnection* AtspiDesktop::accessibilityBus() {
  if (accessibilityBus_.isOpen()) return &accessibilityBus_;
  const auto address = accessibilityBusAddress();
  if (!address || address->empty()) return nullptr;
  try {
    accessibilityBus_ = bus::BusConnection::open(*address);
  } catch (const std::exception&) {
    return nullptr;
  }
  accessibilityBus_.limitCalls(callLimit_);
  announceListener();
  return &accessibilityBus_;
}

// Applications keep some states current only while someone listens for their changes: Chromium
// marks no window active until a client has asked the registry for window and focus events. The
// desktop asks for them, as assistive technology does; it need not receive them.
void AtspiDesktop::announceListener() {
  bus::CallBatch batch(accessibilityBus_);
  for (const char* event : {"window:activate", "window:deactivate", "object:state-changed:focused"}) {
    batch.call(registryName, "/org/a11y/atspi/registry", "org.a11y.atspi.Registry", "RegisterEvent", "sass", event, 0,
               "");
  }
  batch.wait(deadline());
}

X11Display* AtspiDesktop::display() {
  if (display_ && display_->isAlive()) return display_.get();
  display_ = X11Display::open(variable("DISPLAY"));
  return display_.get();
}

bool AtspiDesktop::isWayland() const {
  const auto type = options_.environment.find("XDG_SESSION_TYPE");
  const auto wayland = options_.environment.find("WAYLAND_DISPLAY");
  return (type != options_.environment.end() && type->second == "wayland") ||
         (wayland != options_.environment.end() && !wayland->second.empty());
}

// The workspace.

std::optional<FrontApplication> AtspiDesktop::frontApplication() {
  auto* x = display();
  if (x == nullptr) return std::nullopt;
  const auto window = x->activeWindow();
  if (!window || !window->pid) return std::nullopt;
  const auto entry = entries_.entryFor(window->instance, window->windowClass);
  FrontApplication front;
  front.pid = *window->pid;
  front.bundleIdentifier = bundleIdentifierFor(entry ? entry->id : window->windowClass);
  if (!front.bundleIdentifier && entry) front.bundleIdentifier = bundleIdentifierFor(window->windowClass);
  front.name = firstNonEmpty(
      {entry ? entry->name : std::string(), window->windowClass, window->instance, std::to_string(front.pid)});
  if (entry) front.entry = applicationEntry(*entry);
  return front;
}

std::optional<double> AtspiDesktop::secondsSinceInput() {
  auto* x = display();
  return x == nullptr ? std::nullopt : x->secondsSinceInput();
}

SessionState AtspiDesktop::sessionState() { return logind_.state(deadline()); }

bool AtspiDesktop::isTrusted() {
  if (isWayland() || display() == nullptr) return false;
  auto* session = sessionBus();
  if (session == nullptr || accessibilityBus() == nullptr) return false;
  bus::CallBatch batch(*session);
  const auto call =
      batch.call(busLauncherName, busLauncherPath, propertiesInterface, "Get", "ss", statusInterface, "IsEnabled");
  batch.wait(deadline());
  return batch.reply(call).readVariantBoolean().value_or(false);
}

bool AtspiDesktop::requestTrust() {
  if (auto* session = sessionBus()) {
    bus::CallBatch batch(*session);
    batch.call(busLauncherName, busLauncherPath, propertiesInterface, "Set", "ssv", statusInterface, "IsEnabled", "b",
               1);
    batch.wait(deadline());
  }
  return isTrusted();
}

// Applications and windows.

std::optional<Element> AtspiDesktop::application(int pid) {
  auto* bus = accessibilityBus();
  if (bus == nullptr) return std::nullopt;
  const Deadline limit = deadline();
  bus::CallBatch list(*bus);
  const auto call = callChildren(list, Element{registryName, rootPath});
  list.wait(limit);
  const auto applications = list.reply(call).readReferences();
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

std::vector<AtspiDesktop::Window> AtspiDesktop::windowsOf(const Element& application, Deadline limit) {
  std::vector<Window> windows;
  auto* bus = accessibilityBus();
  if (bus == nullptr || application.isTextRun()) return windows;
  bus::CallBatch list(*bus);
  const auto call = callChildren(list, application);
  list.wait(limit);
  const auto children = list.reply(call).readReferences();
  if (!children) return windows;

  bus::CallBatch facts(*bus);
  std::vector<std::pair<std::size_t, std::size_t>> calls;
  for (const auto& element : elementsOf(*children)) {
    Window window;
    window.element = element;
    windows.push_back(std::move(window));
    calls.emplace_back(callStates(facts, element), callExtents(facts, element));
  }
  // Chromium serves its page content only once a client has read the application's attributes,
  // as screen readers do first.
  callAttributes(facts, application);
  facts.wait(limit);
  for (std::size_t index = 0; index < windows.size(); ++index) {
    const auto words = facts.reply(calls[index].first).readUint32Array();
    if (!words) continue;
    const auto states = stateSetOf(*words);
    windows[index].active = has(states, ATSPI_STATE_ACTIVE);
    windows[index].showing = has(states, ATSPI_STATE_SHOWING);
    windows[index].frame = frameOf(facts.reply(calls[index].second).readInt32Quad());
  }
  return windows;
}

std::optional<Element> AtspiDesktop::focusedWindow(const Element& application) {
  for (const auto& window : windowsOf(application, deadline())) {
    if (window.active) return window.element;
  }
  return std::nullopt;
}

std::optional<Element> AtspiDesktop::mainWindow(const Element& application) {
  const auto windows = windowsOf(application, deadline());
  for (const auto& window : windows) {
    if (window.active) return window.element;
  }
  for (const auto& window : windows) {
    if (window.showing) return window.element;
  }
  return std::nullopt;
}

std::optional<Element> AtspiDesktop::focusedElement(const Element& application) {
  const Deadline limit = deadline();
  // Only the active window counts: browsers leave documents of other windows marked focused.
  for (const auto& window : windowsOf(application, limit)) {
    if (window.active) return focusInside(window.element, limit);
  }
  return std::nullopt;
}

// Asks the window for its focused descendant and believes an answer that is focused and on
// screen; applications that cannot answer are searched, level by level, through the parts on
// screen, the deepest focused element winning and a focused document counting last.
std::optional<Element> AtspiDesktop::focusInside(const Element& window, Deadline limit) {
  auto* bus = accessibilityBus();
  if (bus == nullptr) return std::nullopt;
  // Focused documents that the application itself named; a focus inside them it would have named too.
  std::vector<Element> namedDocuments;
  {
    bus::CallBatch ask(*bus);
    const auto call = callFocusedDescendants(ask, window, focusCandidates);
    ask.wait(limit);
    const auto candidates = elementsOf(ask.reply(call).readReferences().value_or(std::vector<bus::ObjectReference>{}));
    bus::CallBatch check(*bus);
    std::vector<std::size_t> calls;
    calls.reserve(candidates.size());
    for (const auto& candidate : candidates) calls.push_back(callStates(check, candidate));
    check.wait(limit);
    for (std::size_t index = candidates.size(); index-- > 0;) {
      const auto words = check.reply(calls[index]).readUint32Array();
      if (!words) continue;
      const auto states = stateSetOf(*words);
      if (!has(states, ATSPI_STATE_FOCUSED) || !has(states, ATSPI_STATE_SHOWING)) continue;
      // A focused document may be stale; the search below weighs it against the rest.
      if (!isDocument(candidates[index], limit)) return candidates[index];
      namedDocuments.push_back(candidates[index]);
    }
  }

  // Chromium leaves its page marked focused while the focus is in its own toolbar, which it does
  // not name, so a focused document is set aside until the rest of the window has been searched.
  std::vector<Element> documents;
  if (auto focused = searchFocus(window, limit, &documents)) return focused;
  if (documents.empty()) return std::nullopt;
  const Element& document = documents.front();
  if (std::ranges::find(namedDocuments, document) != namedDocuments.end()) return document;
  if (auto inside = searchFocus(document, limit, nullptr)) return inside;
  return document;
}

// The deepest focused element below `root`, searched level by level through the parts on screen.
// Focused documents go to `documents`, when given, and are not entered.
std::optional<Element> AtspiDesktop::searchFocus(const Element& root, Deadline limit, std::vector<Element>* documents) {
  auto* bus = accessibilityBus();
  std::optional<Element> focused;
  std::vector<Element> level{root};
  std::size_t visited = 0;
  for (int depth = 0; depth < maximumFocusDepth && !level.empty() && !limit.hasPassed(); ++depth) {
    bus::CallBatch batch(*bus);
    std::vector<std::pair<std::size_t, std::size_t>> calls;
    calls.reserve(level.size());
    for (const auto& node : level) calls.emplace_back(callStates(batch, node), callChildren(batch, node));
    batch.wait(limit);
    std::vector<Element> next;
    std::vector<Element> focusedChildren;
    bool foundHere = false;
    for (std::size_t index = 0; index < level.size(); ++index) {
      const auto words = batch.reply(calls[index].first).readUint32Array();
      if (!words) continue;
      const auto states = stateSetOf(*words);
      const bool isRoot = depth == 0;
      if (!isRoot && !has(states, ATSPI_STATE_SHOWING)) continue;
      auto children =
          elementsOf(batch.reply(calls[index].second).readReferences().value_or(std::vector<bus::ObjectReference>{}));
      if (!isRoot && has(states, ATSPI_STATE_FOCUSED)) {
        if (documents != nullptr && isDocument(level[index], limit)) {
          documents->push_back(level[index]);
          continue;
        }
        focused = level[index];
        foundHere = true;
        focusedChildren.insert(focusedChildren.end(), children.begin(), children.end());
      }
      next.insert(next.end(), std::make_move_iterator(children.begin()), std::make_move_iterator(children.end()));
    }
    // Below a focused element only its own subtree can hold a deeper focus.
    level = foundHere ? std::move(focusedChildren) : std::move(next);
    visited += level.size();
    if (visited > maximumFocusNodes) break;
  }
  return focused;
}

bool AtspiDesktop::isDocument(const Element& element, Deadline limit) {
  if (const auto known = roles_.find(element); known != roles_.end()) return isDocumentRole(known->second);
  bus::CallBatch batch(*accessibilityBus());
  const auto call = callRole(batch, element);
  batch.wait(limit);
  const auto role = batch.reply(call).readUint32();
  if (!role) return false;
  rememberRole(element, *role);
  return isDocumentRole(*role);
}

std::optional<Element> AtspiDesktop::elementAtPosition(const Element& application, Point point) {
  auto* bus = accessibilityBus();
  if (bus == nullptr) return std::nullopt;
  const Deadline limit = deadline();
  auto windows = windowsOf(application, limit);
  std::stable_partition(windows.begin(), windows.end(), [](const Window& window) { return window.active; });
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

}  // namespace tessaryn::desktop

namespace tessaryn::desktop {

std::optional<CallLimit> AtspiDesktop::limitCalls(const std::optional<CallLimit>& limit) {
  auto previous = std::exchange(callLimit_, limit);
  accessibilityBus_.limitCalls(callLimit_);
  return previous;
}

std::unique_ptr<Observer> AtspiDesktop::observe(const Element& application, std::span<const NotificationKind> kinds,
                                                const std::optional<Element>& subject) {
  const auto address = accessibilityBusAddress();
  if (!address || address->empty()) throw TessarynError::configuration("The accessibility bus could not be reached.");
  return std::make_unique<AtspiObserver>(*address, application, kinds, subject, options_.callSeconds);
}

}  // namespace tessaryn::desktop
