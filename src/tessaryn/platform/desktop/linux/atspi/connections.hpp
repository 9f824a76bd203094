#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "tessaryn/foundation/core/deadline.hpp"
#include "tessaryn/platform/desktop/call_limit.hpp"
#include "tessaryn/platform/desktop/linux/atspi/application_names.hpp"
#include "tessaryn/platform/desktop/linux/atspi/direct_connections.hpp"
#include "tessaryn/platform/desktop/linux/bus/arrival_watch.hpp"
#include "tessaryn/platform/desktop/linux/bus/connection.hpp"

namespace tessaryn::desktop::atspi {

/// The session's bus and its accessibility bus, as the desktop reaches them: each is opened when
/// first needed and opened again after it breaks. One call, or one batch of calls
/// sent together, waits at most `callSeconds` for its answers. Calls to an application that offers
/// a connection of its own go there (`DirectConnections`). Which names are an application's own is
/// asked of the accessibility bus, and known until it is made again (`ApplicationNames`).
///
/// Any client of either bus may send the desktop messages while it asks nothing, and the bus queues
/// them for it, gigabytes of them, ahead of the answers to its next questions. So whoever waits
/// between calls waits on `arrivals` too and drains both buses when it is readable
/// (`drainArrivals`): what came unasked is let go of as it comes.
class Connections {
 public:
  Connections(std::map<std::string, std::string> environment, double callSeconds);

  /// A variable of the environment given; empty when it is not set.
  std::string variable(const std::string& name) const;
  double callSeconds() const { return callSeconds_; }
  /// The deadline of a call, or of a batch of calls, that starts now.
  Deadline deadline() const { return Deadline::after(callSeconds_); }

  /// Nothing when the bus cannot be reached.
  bus::Connection* sessionBus();
  std::optional<std::string> accessibilityBusAddress();
  bus::Connection* accessibilityBus();
  /// The number of the accessibility bus open now, opened when none is; nothing when none can be.
  /// Each connection opened takes a number of its own, counted up from 1: a daemon started again
  /// gives the names of its clients from the first again, so what was learnt on one connection
  /// holds for that number alone.
  std::optional<std::uint64_t> accessibilityBusNumber();
  /// Whether `name` is a name of the application whose unique name on the accessibility bus is
  /// `application`: that name, or a well-known name that it owns (see `ApplicationNames`).
  bool isNameOf(const std::string& application, const std::string& name);
  /// Whether the session is a Wayland one, which hides the front window.
  bool isWayland() const;
  /// Whether both buses answer and accessibility is switched on: the property `IsEnabled` of
  /// `org.a11y.Status`, which applications look at before they offer their trees.
  bool isAccessibilityOn();
  /// Sets `IsEnabled`; whether it took is for `isAccessibilityOn` to say.
  void switchAccessibilityOn();

  /// Readable while either bus has input that no call has taken; the same for the life of the
  /// object.
  int arrivals() const { return arrivals_.descriptor(); }
  /// Reads what came in on either bus and lets go of it, without waiting and up to a mebibyte
  /// each; a bus that has ended is closed, to be made again when next needed.
  void drainArrivals();

  /// Bounds the calls on the accessibility bus beside their own deadlines, also on a connection
  /// made again; gives the limit it replaces.
  std::optional<CallLimit> limitCalls(const std::optional<CallLimit>& limit);

 private:
  void announceListener();
  /// Puts `fresh` in the place of `held`, and watches it instead.
  void replace(bus::Connection& held, bus::Connection fresh);
  /// `IsEnabled` as the session bus answers it; nothing without an answer.
  std::optional<bool> askAccessibilityOn();

  std::map<std::string, std::string> environment_;
  double callSeconds_;
  bus::ArrivalWatch arrivals_;
  bus::Connection sessionBus_;
  bus::Connection accessibilityBus_;
  std::uint64_t accessibilityBusesOpened_ = 0;
  DirectConnections direct_;
  ApplicationNames names_;
  std::optional<CallLimit> callLimit_;
};

}  // namespace tessaryn::desktop::atspi
