#include "tessaryn/platform/desktop/linux/atspi/connections.hpp"

#include <utility>

#include "tessaryn/platform/desktop/linux/atspi/calls.hpp"

namespace tessaryn::desktop::atspi {

namespace {

constexpr const char* busLauncherName = "org.a11y.Bus";
constexpr const char* busLauncherPath = "/org/a11y/bus";
constexpr const char* statusInterface = "org.a11y.Status";

}  // namespace

Connections::Connections(std::map<std::string, std::string> environment, double callSeconds)
    : environment_(std::move(environment)), callSeconds_(callSeconds) {}

std::string Connections::variable(const std::string& name) const {
  const auto found = environment_.find(name);
  return found == environment_.end() ? std::string() : found->second;
}

bus::Connection* Connections::sessionBus() {
  if (sessionBus_.isOpen()) return &sessionBus_;
  const std::string runtime = variable("XDG_RUNTIME_DIR");
  std::string address = variable("DBUS_SESSION_BUS_ADDRESS");
  if (address.empty() && !runtime.empty()) address = "unix:path=" + runtime + "/bus";
  if (address.empty()) return nullptr;
  try {
    replace(sessionBus_, bus::Connection::open(address, bus::longestServiceMessage));
  } catch (const std::exception&) {
    return nullptr;
  }
  return &sessionBus_;
}

std::optional<std::string> Connections::accessibilityBusAddress() {
  if (auto address = variable("AT_SPI_BUS_ADDRESS"); !address.empty()) return address;
  auto* session = sessionBus();
  if (session == nullptr) return std::nullopt;
  bus::CallBatch batch(*session);
  const auto call = batch.call(busLauncherName, busLauncherPath, busLauncherName, "GetAddress");
  batch.wait(deadline());
  return batch.reply(call).readString();
}

bus::Connection* Connections::accessibilityBus() {
  if (accessibilityBus_.isOpen()) return &accessibilityBus_;
  const auto address = accessibilityBusAddress();
  if (!address || address->empty()) return nullptr;
  try {
    replace(accessibilityBus_, bus::Connection::open(*address, longestMessage));
  } catch (const std::exception&) {
    return nullptr;
  }
  ++accessibilityBusesOpened_;
  accessibilityBus_.limitCalls(callLimit_);
  direct_.clear();
  names_.clear();
  accessibilityBus_.routeCalls(
      [this](const std::string& busName) { return direct_.to(accessibilityBus_, busName, deadline()); });
  announceListener();
  return &accessibilityBus_;
}

std::optional<std::uint64_t> Connections::accessibilityBusNumber() {
  if (accessibilityBus() == nullptr) return std::nullopt;
  return accessibilityBusesOpened_;
}

void Connections::replace(bus::Connection& held, bus::Connection fresh) {
  arrivals_.forget(held);
  held = std::move(fresh);
  arrivals_.watch(held);
}

// A bus that has ended stays readable at its end, so it is closed rather than drained again.
void Connections::drainArrivals() {
  for (bus::Connection* bus : {&sessionBus_, &accessibilityBus_}) {
    if (bus->isOpen()) bus->drain();
    if (bus->isOpen() || bus->get() == nullptr) continue;
    arrivals_.forget(*bus);
    bus->close();
  }
}

bool Connections::isNameOf(const std::string& application, const std::string& name) {
  if (name == application) return true;
  auto* bus = accessibilityBus();
  return bus != nullptr && names_.isNameOf(*bus, application, name, deadline());
}

std::optional<CallLimit> Connections::limitCalls(const std::optional<CallLimit>& limit) {
  auto previous = std::exchange(callLimit_, limit);
  accessibilityBus_.limitCalls(callLimit_);
  direct_.limitCalls(callLimit_);
  return previous;
}

// Applications keep some states current only while someone listens for their changes: Chromium
// marks no window active until a client has asked the registry for window and focus events. The
// desktop asks for them, as assistive technology does; it need not receive them.
void Connections::announceListener() {
  bus::CallBatch batch(accessibilityBus_);
  for (const char* event : {"window:activate", "window:deactivate", "object:state-changed:focused"}) {
    batch.call(registryName, "/org/a11y/atspi/registry", "org.a11y.atspi.Registry", "RegisterEvent", "sass", event, 0,
               "");
  }
  batch.wait(deadline());
}

bool Connections::isWayland() const {
  return variable("XDG_SESSION_TYPE") == "wayland" || !variable("WAYLAND_DISPLAY").empty();
}

std::optional<bool> Connections::askAccessibilityOn() {
  auto* session = sessionBus();
  if (session == nullptr) return std::nullopt;
  bus::CallBatch batch(*session);
  const auto call =
      batch.call(busLauncherName, busLauncherPath, propertiesInterface, "Get", "ss", statusInterface, "IsEnabled");
  batch.wait(deadline());
  return batch.reply(call).readVariantBoolean();
}

// A message longer than the connection takes is dropped, but one that cannot be framed, or that
// passes descriptors, ends the connection, as does the bus going away: a question that such an end
// cut off is asked once more on a new connection, so that it never passes for accessibility off.
bool Connections::isAccessibilityOn() {
  if (sessionBus() == nullptr || accessibilityBus() == nullptr) return false;
  auto enabled = askAccessibilityOn();
  if (!enabled && !sessionBus_.isOpen()) enabled = askAccessibilityOn();
  return enabled.value_or(false);
}

void Connections::switchAccessibilityOn() {
  auto* session = sessionBus();
  if (session == nullptr) return;
  bus::CallBatch batch(*session);
  batch.call(busLauncherName, busLauncherPath, propertiesInterface, "Set", "ssv", statusInterface, "IsEnabled", "b", 1);
  batch.wait(deadline());
}

}  // namespace tessaryn::desktop::atspi
