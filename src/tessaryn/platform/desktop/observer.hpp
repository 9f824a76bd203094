#pragma once

#include <optional>
#include <stop_token>

#include "tessaryn/foundation/core/deadline.hpp"
#include "tessaryn/platform/desktop/notification.hpp"

namespace tessaryn::desktop {

/// Receives the notifications of one application from the moment it is made until it is destroyed.
/// An observer has its own connection, so one thread may wait on it while another reads the tree.
class Observer {
 public:
  virtual ~Observer() = default;

  /// The next notification in the order the application sent them; nothing once `deadline` has
  /// passed or a stop was requested. Notifications that arrive while nobody waits are kept.
  virtual std::optional<Notification> next(Deadline deadline, const std::stop_token& stop) = 0;
};

}  // namespace tessaryn::desktop
