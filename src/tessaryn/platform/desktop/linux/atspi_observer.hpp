#pragma once

#include <systemd/sd-bus.h>

#include <deque>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "tessaryn/platform/desktop/linux/bus_connection.hpp"
#include "tessaryn/platform/desktop/observer.hpp"

namespace tessaryn::desktop {

/// Receives the events of one application from the accessibility bus. Applications send events
/// only while someone has asked the registry for them, so the observer asks on creation and takes
/// its request back on destruction.
class AtspiObserver final : public Observer {
 public:
  /// Connects to the accessibility bus at `address`; throws `TessarynError` when it cannot.
  AtspiObserver(const std::string& address, const Element& application, std::span<const NotificationKind> kinds,
                double callSeconds);
  ~AtspiObserver() override;

  std::optional<Notification> next(Deadline deadline, const std::stop_token& stop) override;

  /// One kind of event the observer can ask for.
  struct Subscription;

 private:
  struct Delivery;

  static int onSignal(sd_bus_message* message, void* userdata, sd_bus_error* error);
  void subscribe(const Subscription& subscription);
  bool waitForBus(Deadline deadline, int stopDescriptor);

  bus::BusConnection connection_;
  std::string application_;
  double callSeconds_;
  std::vector<std::unique_ptr<Delivery>> deliveries_;
  std::vector<sd_bus_slot*> slots_;
  std::vector<std::string> registeredEvents_;
  std::deque<Notification> pending_;
};

}  // namespace tessaryn::desktop
