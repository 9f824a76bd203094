#include "tessaryn/platform/desktop/linux/atspi_observer.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <algorithm>

#include "tessaryn/platform/desktop/linux/atspi/calls.hpp"
#include "tessaryn/platform/desktop/linux/bus/call_batch.hpp"

namespace tessaryn::desktop {

struct AtspiObserver::Subscription {
  NotificationKind kind;
  const char* interface;
  const char* member;
  const char* detail;        ///< The event's first argument that must match, or nullptr for any.
  const char* registryName;  ///< The event as the registry names it.
  bool onlyGained;           ///< Only events whose first number is 1, as for a state that was set.
  /// Whether the event tells of the element that sends it, so that a subject narrows it; a window
  /// becoming active is wanted whatever the window.
  bool ofItsElement;
};

namespace {

using Subscription = AtspiObserver::Subscription;

constexpr Subscription subscriptions[] = {
    {NotificationKind::focusChanged, "org.a11y.atspi.Event.Object", "StateChanged", "focused",
     "object:state-changed:focused", true, true},
    {NotificationKind::windowChanged, "org.a11y.atspi.Event.Window", "Activate", nullptr, "window:activate", false,
     false},
    {NotificationKind::titleChanged, "org.a11y.atspi.Event.Object", "PropertyChange", "accessible-name",
     "object:property-change:accessible-name", false, true},
    {NotificationKind::valueChanged, "org.a11y.atspi.Event.Object", "PropertyChange", "accessible-value",
     "object:property-change:accessible-value", false, true},
    {NotificationKind::valueChanged, "org.a11y.atspi.Event.Object", "TextChanged", nullptr, "object:text-changed",
     false, true},
};

bool same(const char* value, const std::string& expected) { return value != nullptr && expected == value; }

constexpr const char* registryPath = "/org/a11y/atspi/registry";
constexpr const char* registryInterface = "org.a11y.atspi.Registry";

}  // namespace

// What a signal's callback needs; it lives as long as the observer, whose slots go with it.
struct AtspiObserver::Delivery {
  AtspiObserver* observer;
  const Subscription* subscription;
};

AtspiObserver::AtspiObserver(const std::string& address, const Element& application,
                             std::span<const NotificationKind> kinds, const std::optional<Element>& subject,
                             double callSeconds)
    : connection_(bus::Connection::open(address, atspi::longestMessage)),
      application_(application.busName),
      subjectPath_(subject ? std::optional(subject->path) : std::nullopt),
      callSeconds_(callSeconds),
      stopDescriptor_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  for (const auto& subscription : subscriptions) {
    if (std::ranges::find(kinds, subscription.kind) != kinds.end()) subscribe(subscription);
  }
}

AtspiObserver::~AtspiObserver() {
  if (stopDescriptor_ >= 0) close(stopDescriptor_);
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
  if (subscription.ofItsElement && subjectPath_) rule += ",path='" + *subjectPath_ + "'";
  sd_bus_slot* slot = nullptr;
  auto& delivery = deliveries_.emplace_back(std::make_unique<Delivery>(Delivery{this, &subscription}));
  // Asked without waiting for the bus's answer, which the library would wait for without pumping
  // the connection; the bus takes the rule before any later call, and the next wait takes the answer.
  if (sd_bus_add_match_async(connection_.get(), &slot, rule.c_str(), &AtspiObserver::onSignal, nullptr,
                             delivery.get()) >= 0) {
    slots_.push_back(slot);
  }
  if (std::ranges::find(registeredEvents_, subscription.registryName) != registeredEvents_.end()) return;
  bus::CallBatch batch(connection_);
  batch.call(atspi::registryName, registryPath, registryInterface, "RegisterEvent", "sass", subscription.registryName,
             0, "");
  batch.wait(Deadline::after(callSeconds_));
  registeredEvents_.emplace_back(subscription.registryName);
}

// The header alone says whether the event is wanted; its body is read only for a state, whose
// number says whether it was set.
bool AtspiObserver::isWanted(sd_bus_message* message, const Subscription& subscription) const {
  if (!same(sd_bus_message_get_sender(message), application_)) return false;
  const char* path = sd_bus_message_get_path(message);
  if (path == nullptr) return false;
  if (subscription.ofItsElement && subjectPath_ && !same(path, *subjectPath_)) return false;
  if (!subscription.onlyGained) return true;
  const char* detail = nullptr;
  std::int32_t first = 0;
  return sd_bus_message_read(message, "si", &detail, &first) >= 0 && first == 1;
}

int AtspiObserver::onSignal(sd_bus_message* message, void* userdata, sd_bus_error*) {
  const auto& delivery = *static_cast<Delivery*>(userdata);
  if (!delivery.observer->isWanted(message, *delivery.subscription)) return 0;
  delivery.observer->keep(
      {delivery.subscription->kind, Element{sd_bus_message_get_sender(message), sd_bus_message_get_path(message)}});
  return 0;
}

// Ten thousand changes of one title are one notification to whoever has not yet taken the first.
void AtspiObserver::keep(const Notification& notification) {
  if (std::ranges::find(pending_, notification) != pending_.end()) return;
  pending_.push_back(notification);
}

// Everything the bus has already brought, so that a burst is merged before any of it is handed on.
void AtspiObserver::takeWaiting() {
  do {
    connection_.pump();
  } while (sd_bus_process(connection_.get(), nullptr) > 0);
}

bool AtspiObserver::waitForBus(Deadline deadline) {
  sd_bus* bus = connection_.get();
  const int events = sd_bus_get_events(bus);
  if (events < 0) return false;
  std::uint64_t busTimeout = 0;
  int milliseconds = deadline.pollTimeoutMilliseconds();
  if (sd_bus_get_timeout(bus, &busTimeout) >= 0 && busTimeout != UINT64_MAX) {
    milliseconds = 0;  // The bus has work due; process it at once.
  }
  const auto busDescriptors = connection_.pollDescriptors(static_cast<short>(events));
  if (!busDescriptors) return false;
  pollfd descriptors[] = {(*busDescriptors)[0], (*busDescriptors)[1], {stopDescriptor_, POLLIN, 0}};
  return poll(descriptors, 3, milliseconds) >= 0;
}

std::optional<Notification> AtspiObserver::next(Deadline deadline, const std::stop_token& stop) {
  if (stopDescriptor_ < 0) return std::nullopt;
  // A stop of an earlier wait is over.
  std::uint64_t earlier = 0;
  [[maybe_unused]] const auto read = ::read(stopDescriptor_, &earlier, sizeof(earlier));
  std::stop_callback wake(stop, [this] {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = write(stopDescriptor_, &one, sizeof(one));
  });
  std::optional<Notification> notification;
  while (!stop.stop_requested()) {
    if (!pending_.empty()) {
      takeWaiting();
      notification = pending_.front();
      pending_.pop_front();
      break;
    }
    connection_.pump();
    const int processed = sd_bus_process(connection_.get(), nullptr);
    if (processed < 0) break;
    if (processed > 0) continue;
    if (deadline.hasPassed() || !waitForBus(deadline)) break;
  }
  return notification;
}

}  // namespace tessaryn::desktop
