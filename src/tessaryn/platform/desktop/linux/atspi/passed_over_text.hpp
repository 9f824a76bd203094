#pragma once

#include <optional>
#include <span>
#include <string>

#include "tessaryn/foundation/core/deadline.hpp"
#include "tessaryn/foundation/core/forgetful_memory.hpp"
#include "tessaryn/platform/desktop/element.hpp"
#include "tessaryn/platform/desktop/linux/atspi/calls.hpp"
#include "tessaryn/platform/desktop/linux/atspi/connections.hpp"
#include "tessaryn/platform/desktop/linux/atspi/node_memory.hpp"

namespace tessaryn::desktop::atspi {

/// Which nodes showed, when their children were last read, something that a read of their children
/// passes over: text of their own that neither their children nor text runs carry, or a child that
/// another application serves, which is never read (see `Desktop::passesOverText`).
class PassedOverText {
 public:
  PassedOverText(Connections& connections, NodeMemory& memory) : connections_(connections), memory_(memory) {}

  /// Notes, for each node whose children were just read, whether they pass over what it shows:
  /// `texts` holds the node's own text where it is not given as text runs.
  void note(std::span<const Element> elements, std::span<const std::optional<std::string>> texts,
            std::span<const std::optional<ResolvedChildren>> resolved, Deadline limit);
  /// The node's children were read while its text was a placeholder of only their marks: they pass
  /// over the text it turned out to hold.
  void noteOwnTextMissed(const Element& element) { notePassedOver(element); }
  bool passesOver(const Element& element) const { return passedOver_.contains(element); }
  /// The node's children were read another way that carries what it shows.
  void forget(const Element& element) { passedOver_.forget(element); }

 private:
  void notePassedOver(const Element& element);

  Connections& connections_;
  NodeMemory& memory_;
  ForgetfulSet<Element> passedOver_{maximumRememberedNodes};
};

}  // namespace tessaryn::desktop::atspi
