#pragma once

#include <systemd/sd-bus.h>

#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tessaryn/platform/desktop/linux/bus/connection.hpp"
#include "tessaryn/platform/desktop/observer.hpp"

namespace tessaryn::desktop {

/// Receives the events of one application from the accessibility bus. Applications send events
/// only while someone has asked the registry for them, so the observer asks on creation and takes
/// its request back on destruction.
///
/// An application may send thousands of events a second, so the cost of one that is not wanted must
/// be nothing and that of one that is wanted small. The bus delivers only what the observer's match
/// rules name: the application's own sender, the exact interface and member and detail, and, with a
/// subject, that element's path. Each event's header is checked again before any of its body is
/// read, and an event equal to one still waiting is merged with it.
class AtspiObserver final : public Observer {
 public:
  /// Connects to the accessibility bus at `address`; throws `TessarynError` when it cannot.
  AtspiObserver(const std::string& address, const Element& application, std::span<const NotificationKind> kinds,
                const std::optional<Element>& subject, double callSeconds);
  ~AtspiObserver() override;

  std::optional<Notification> next(Deadline deadline, const std::stop_token& stop) override;

  /// One kind of event the observer can ask for.
  struct Subscription;

 private:
  struct Delivery;

  static int onSignal(sd_bus_message* message, void* userdata, sd_bus_error* error);
  void subscribe(const Subscription& subscription);
  bool isWanted(sd_bus_message* message, const Subscription& subscription) const;
  void keep(const Notification& notification);
  void takeWaiting();
  bool waitForBus(Deadline deadline);

  bus::Connection connection_;
  std::string application_;
  std::optional<std::string> subjectPath_;
  double callSeconds_;
  /// Written to wake a wait on the bus when a stop is requested.
  int stopDescriptor_ = -1;
  std::vector<std::unique_ptr<Delivery>> deliveries_;
  std::vector<sd_bus_slot*> slots_;
  std::vector<std::string> registeredEvents_;
  std::deque<Notification> pending_;
};

}  // namespace tessaryn::desktop
