#include "tessaryn/platform/desktop/linux/atspi_desktop.hpp"

#include <unistd.h>

#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/platform/desktop/linux/atspi/toolkit_facts.hpp"
#include "tessaryn/platform/desktop/linux/atspi_observer.hpp"
#include "tessaryn/platform/desktop/linux/workspace/window_owner.hpp"

extern char** environ;

namespace tessaryn::desktop {

namespace {

constexpr const char* defaultSystemBus = "unix:path=/run/dbus/system_bus_socket";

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
      entries_(workspace::applicationFolders(connections_.variable("XDG_DATA_HOME"),
                                             connections_.variable("XDG_DATA_DIRS"), connections_.variable("HOME")),
               workspace::programPlaces(connections_.variable("PATH"), connections_.variable("HOME"))),
      logind_(firstNonEmpty(
                  {options_.systemBusAddress, connections_.variable("DBUS_SYSTEM_BUS_ADDRESS"), defaultSystemBus}),
              {static_cast<int>(getpid()), static_cast<unsigned>(getuid()), connections_.variable("XDG_SESSION_ID")}) {}

AtspiDesktop::~AtspiDesktop() = default;

AtspiDesktop::BusParts::BusParts(atspi::Connections& connections, std::optional<std::uint64_t> bus)
    : bus(bus),
      memory(connections),
      settling(connections, memory),
      visibility(connections, memory),
      passedOver(connections, memory),
      inspection(connections, memory, settling, visibility),
      children(connections, memory, settling, passedOver),
      placement(connections, memory, settling, visibility),
      ranges(connections, memory, settling),
      strings(connections, memory),
      ancestry(connections),
      pages(connections, memory),
      tableRows(connections, memory),
      inView(connections, memory, visibility, pages, tableRows, passedOver),
      windows(connections, memory, pages, inView),
      applications(connections) {}

// Each operation on the accessibility bus starts here, so a connection opened since the last one
// meets parts that remember nothing. Without a bus nothing is kept either: one that opens in the
// middle of an operation finds nothing remembered of the bus before it.
AtspiDesktop::BusParts& AtspiDesktop::busParts() {
  const auto bus = connections_.accessibilityBusNumber();
  if (!bus || !busParts_ || busParts_->bus != bus) busParts_.emplace(connections_, bus);
  return *busParts_;
}

// The workspace.

std::optional<FrontApplication> AtspiDesktop::frontApplication() {
  return workspace::applicationInFront(display_, entries_);
}

std::optional<double> AtspiDesktop::secondsSinceInput() { return display_.secondsSinceInput(); }

SessionState AtspiDesktop::sessionState() { return logind_.state(connections_.deadline()); }

// Reading other applications takes the window in front, which Wayland hides and only the X display
// tells, and accessibility switched on.
bool AtspiDesktop::isTrusted() {
  return !connections_.isWayland() && display_.get() != nullptr && connections_.isAccessibilityOn();
}

bool AtspiDesktop::requestTrust() {
  connections_.switchAccessibilityOn();
  return isTrusted();
}

// Applications and windows.

std::optional<Element> AtspiDesktop::application(int pid) { return busParts().applications.withPid(pid); }

std::optional<Element> AtspiDesktop::focusedWindow(const Element& application) {
  return busParts().windows.focusedWindow(application, connections_.deadline());
}

std::optional<Element> AtspiDesktop::mainWindow(const Element& application) {
  return busParts().windows.mainWindow(application, connections_.deadline());
}

std::optional<Element> AtspiDesktop::focusedElement(const Element& application) {
  return busParts().windows.focusedElement(application, connections_.deadline());
}

ToolkitFacts AtspiDesktop::toolkitFacts(const Element& application) {
  return atspi::toolkitFactsOf(busParts().memory.toolkit(application.busName, connections_.deadline()));
}

// Elements.

std::optional<Element> AtspiDesktop::parent(const Element& element) { return busParts().ancestry.parentOf(element); }

ElementInfo AtspiDesktop::inspect(const Element& element) { return inspect(std::span(&element, 1)).front(); }

std::vector<ElementInfo> AtspiDesktop::inspect(std::span<const Element> elements) {
  return busParts().inspection.inspect(elements);
}

std::optional<std::string> AtspiDesktop::string(const Element& element, StringAttribute attribute) {
  return strings(std::span(&element, 1), attribute).front();
}

std::vector<std::optional<std::string>> AtspiDesktop::strings(std::span<const Element> elements,
                                                              StringAttribute attribute) {
  return busParts().strings.of(elements, attribute);
}

std::optional<std::vector<Element>> AtspiDesktop::children(const Element& element, int offset, int limit) {
  return children(std::span(&element, 1), offset, limit).front();
}

std::vector<std::optional<std::vector<Element>>> AtspiDesktop::children(std::span<const Element> elements, int offset,
                                                                        int limit) {
  return busParts().children.pagesOf(elements, offset, limit);
}

std::optional<std::vector<Element>> AtspiDesktop::visibleChildren(const Element& element, const Rect& visibleArea) {
  return busParts().inView.toRead(element, visibleArea);
}

bool AtspiDesktop::passesOverText(const Element& element) { return busParts().passedOver.passesOver(element); }

// Text.

std::vector<std::optional<VisibleText>> AtspiDesktop::visibleTexts(std::span<const Element> elements,
                                                                   std::span<const Rect> visibleAreas,
                                                                   std::span<const std::optional<Rect>> frames,
                                                                   std::int64_t maximumFetched) {
  return busParts().placement.visibleTexts(elements, visibleAreas, frames, maximumFetched);
}

std::optional<std::string> AtspiDesktop::stringForRange(const Element& element, TextRange range) {
  return busParts().ranges.stringFor(element, range);
}

std::optional<TextRange> AtspiDesktop::rangeForPosition(const Element& element, Point point) {
  return busParts().ranges.rangeAt(element, point);
}

std::optional<Rect> AtspiDesktop::boundsForRange(const Element& element, TextRange range) {
  return busParts().ranges.boundsOf(element, range);
}

// Limits, what comes between calls, and notifications.

std::optional<CallLimit> AtspiDesktop::limitCalls(const std::optional<CallLimit>& limit) {
  return connections_.limitCalls(limit);
}

int AtspiDesktop::unaskedArrivals() const { return connections_.arrivals(); }

void AtspiDesktop::dropUnasked() { connections_.drainArrivals(); }

std::unique_ptr<Observer> AtspiDesktop::observe(const Element& application, std::span<const NotificationKind> kinds,
                                                const std::optional<Element>& subject) {
  const auto address = connections_.accessibilityBusAddress();
  if (!address || address->empty()) throw TessarynError::configuration("The accessibility bus could not be reached.");
  return std::make_unique<AtspiObserver>(*address, application, kinds, subject, options_.callSeconds);
}

}  // namespace tessaryn::desktop
