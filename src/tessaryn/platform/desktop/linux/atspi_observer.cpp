#include "tessaryn/platform/desktop/linux/atspi_observer.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <algorithm>

#include "tessaryn/platform/desktop/linux/atspi_calls.hpp"
#include "tessaryn/platform/desktop/linux/call_batch.hpp"

namespace tessaryn::desktop {

struct AtspiObserver::Subscription {
  NotificationKind kind;
  const char* interface;
  const char* member;
  const char* detail;        ///< The event's first argument that must match, or nullptr for any.
  const char* registryName;  ///< The event as the registry names it.
  bool onlyGained;           ///< Only events whose first number is 1, as for a state that was set.
};

namespace {

using Subscription = AtspiObserver::Subscription;

constexpr Subscription subscriptions[] = {
    {NotificationKind::focusChanged, "org.a11y.atspi.Event.Object", "StateChanged", "focused",
     "object:state-changed:focused", true},
    {NotificationKind::windowChanged, "org.a11y.atspi.Event.Window", "Activate", nullptr, "window:activate", false},
    {NotificationKind::titleChanged, "org.a11y.atspi.Event.Object", "PropertyChange", "accessible-name",
     "object:property-change:accessible-name", false},
    {NotificationKind::valueChanged, "org.a11y.atspi.Event.Object", "PropertyChange", "accessible-value",
     "object:property-change:accessible-value", false},
    {NotificationKind::valueChanged, "org.a11y.atspi.Event.Object", "TextChanged", nullptr, "object:text-changed",
     false},
};

constexpr const char* registryPath = "/org/a11y/atspi/registry";
constexpr const char* registryInterface = "org.a11y.atspi.Registry";

}  // namespace

// What a signal's callback needs; it lives as long as the observer, whose slots go with it.
struct AtspiObserver::Delivery {
  AtspiObserver* observer;
  const Subscription* subscription;
};

AtspiObserver::AtspiObserver(const std::string& address, const Element& application,
                             std::span<const NotificationKind> kinds, double callSeconds)
    : connection_(bus::BusConnection::open(address)), application_(application.busName), callSeconds_(callSeconds) {
  for (const auto& subscription : subscriptions) {
    if (std::ranges::find(kinds, subscription.kind) != kinds.end()) subscribe(subscription);
  }
}

AtspiObserver::~AtspiObserver() {
  for (auto* slot : slots_) sd_bus_slot_unref(slot);
  bus::CallBatch batch(connection_);
  for (const auto& event : registeredEvents_) {
    batch.call(atspi::registryName, registryPath, registryInterface, "DeregisterEvent", "s", event.c_str());
  }
  batch.wait(Deadline::after(callSeconds_));
}

void AtspiObserver::subscribe(const Subscription& subscription) {
  std::string rule = "type='signal',sender='" + application_ + "',interface='" + subscription.interface + "',member='" +
                     subscription.member + "'";
  if (subscription.detail != nullptr) rule += std::string(",arg0='") + subscription.detail + "'";
  sd_bus_slot* slot = nullptr;
  auto& delivery = deliveries_.emplace_back(std::make_unique<Delivery>(Delivery{this, &subscription}));
  if (sd_bus_add_match(connection_.get(), &slot, rule.c_str(), &AtspiObserver::onSignal, delivery.get()) >= 0) {
    slots_.push_back(slot);
  }
  if (std::ranges::find(registeredEvents_, subscription.registryName) != registeredEvents_.end()) return;
  bus::CallBatch batch(connection_);
  batch.call(atspi::registryName, registryPath, registryInterface, "RegisterEvent", "sass", subscription.registryName,
             0, "");
  batch.wait(Deadline::after(callSeconds_));
  registeredEvents_.emplace_back(subscription.registryName);
}

int AtspiObserver::onSignal(sd_bus_message* message, void* userdata, sd_bus_error*) {
  const auto& delivery = *static_cast<Delivery*>(userdata);
  const char* detail = nullptr;
  std::int32_t first = 0;
  std::int32_t second = 0;
  if (sd_bus_message_read(message, "sii", &detail, &first, &second) < 0) return 0;
  if (delivery.subscription->onlyGained && first != 1) return 0;
  const char* sender = sd_bus_message_get_sender(message);
  const char* path = sd_bus_message_get_path(message);
  if (sender == nullptr || path == nullptr) return 0;
  delivery.observer->pending_.push_back({delivery.subscription->kind, Element{sender, path}});
  return 0;
}

bool AtspiObserver::waitForBus(Deadline deadline, int stopDescriptor) {
  sd_bus* bus = connection_.get();
  const int events = sd_bus_get_events(bus);
  if (events < 0) return false;
  std::uint64_t busTimeout = 0;
  int milliseconds = deadline.pollTimeoutMilliseconds();
  if (sd_bus_get_timeout(bus, &busTimeout) >= 0 && busTimeout != UINT64_MAX) {
    milliseconds = 0;  // The bus has work due; process it at once.
  }
  pollfd descriptors[] = {{sd_bus_get_fd(bus), static_cast<short>(events), 0}, {stopDescriptor, POLLIN, 0}};
  return poll(descriptors, 2, milliseconds) >= 0;
}

std::optional<Notification> AtspiObserver::next(Deadline deadline, const std::stop_token& stop) {
  const int stopDescriptor = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (stopDescriptor < 0) return std::nullopt;
  std::stop_callback wake(stop, [stopDescriptor] {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = write(stopDescriptor, &one, sizeof(one));
  });
  std::optional<Notification> notification;
  while (!stop.stop_requested()) {
    if (!pending_.empty()) {
      notification = pending_.front();
      pending_.pop_front();
      break;
    }
    const int processed = sd_bus_process(connection_.get(), nullptr);
    if (processed < 0) break;
    if (processed > 0) continue;
    if (deadline.hasPassed() || !waitForBus(deadline, stopDescriptor)) break;
  }
  close(stopDescriptor);
  return notification;
}

}  // namespace tessaryn::desktop
