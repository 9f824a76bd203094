#pragma once

#include <optional>

#include "tessaryn/platform/desktop/element.hpp"
#include "tessaryn/platform/desktop/linux/atspi/connections.hpp"

namespace tessaryn::desktop::atspi {

/// The ancestors of nodes as the reader climbs them: browser trees are deep, and a reader looks at
/// only a few ancestors, so the anonymous groups that only wrap their children are passed over.
class Ancestry {
 public:
  explicit Ancestry(Connections& connections) : connections_(connections) {}

  /// The nearest ancestor that is no anonymous wrapper, under one call's deadline: a text run's own
  /// node, and the registry or the root of the application as they come. Nothing above the
  /// application, when the way up cannot be read, or after 64 wrappers.
  std::optional<Element> parentOf(const Element& element);

 private:
  Connections& connections_;
};

}  // namespace tessaryn::desktop::atspi
