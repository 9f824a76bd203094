#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "support/temporary_folder.hpp"
#include "tessaryn/foundation/os/child_process_session.hpp"

namespace tessaryn::testing {

/// A bus daemon of a test's own, listening on a socket in a folder of its own, which the test ends
/// without warning and starts again at the same address, as a desktop's bus that goes away and
/// comes back. As an accessibility bus it also runs the registry, which lists the applications on
/// it; the registry is started and ended with the daemon. Each start gives the same unique names to
/// the registry and to the clients that join after it, in the order they join: they join at an
/// address of their own (`joiningAddress`) before the bus is opened to the others (`open`), so that
/// nothing that tries the bus meanwhile takes one of their names.
class BusDaemon {
 public:
  enum class Kind { session, accessibility };

  /// Starts the daemon; `isUp` tells whether the daemon came up.
  explicit BusDaemon(Kind kind);
  BusDaemon(const BusDaemon&) = delete;
  BusDaemon& operator=(const BusDaemon&) = delete;
  ~BusDaemon();

  /// The address of its socket once it is open, the same however often it is started.
  const std::string& address() const { return address_; }
  /// The address of the same bus for the clients that join it before it is open.
  const std::string& joiningAddress() const { return joiningAddress_; }
  bool isUp() const { return daemon_.has_value(); }
  /// Kills the daemon's process, and then the registry's: every connection to it ends at once.
  void end();
  /// Starts it again, at first only at `joiningAddress`; answers whether it takes connections, and
  /// as an accessibility bus whether its registry answers.
  bool start();
  /// Opens it to the clients of `address`; answers whether it could.
  bool open();

 private:
  bool startRegistry();
  void endRegistry();

  Kind kind_;
  TemporaryFolder folder_;
  std::string address_;
  std::string joiningAddress_;
  std::optional<ChildProcessSession> daemon_;
  std::optional<ChildProcessSession> registry_;
};

}  // namespace tessaryn::testing
