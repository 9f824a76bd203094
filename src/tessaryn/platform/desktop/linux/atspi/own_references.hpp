#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "tessaryn/platform/desktop/element.hpp"
#include "tessaryn/platform/desktop/linux/atspi/connections.hpp"
#include "tessaryn/platform/desktop/linux/bus/call_batch.hpp"
#include "tessaryn/platform/desktop/linux/bus/message.hpp"

namespace tessaryn::desktop::atspi {

/// What one reference in an application's answer names (see `referenceIn`).
struct AnsweredReference {
  /// A node of the application's own, named by its unique name; nothing for the null reference and
  /// for a node of another application.
  std::optional<Element> element;
  /// The reference names a node of another application, which is never followed.
  bool foreign = false;
};

/// The one rule for every reference that an application answers about its node `asked`: its
/// children, its parent, the focused nodes it names, the node at a point, a table's cell, the
/// windows it lists. A read never
/// follows a reference into another application. It starts from the application's unique name on
/// the bus, which every element it meets carries, so a reference is the application's own only when
/// it names that name, or a well-known name that the bus says the application owns
/// (`Connections::isNameOf`); a reference to its own node costs no question. The element given
/// carries the unique name, so that every question about it goes to the application that answered,
/// whoever owns the well-known name later. The null reference, and one without a bus name, name
/// nothing.
AnsweredReference referenceIn(Connections& connections, const Element& asked,
                              const std::optional<bus::ObjectReference>& reference);

/// The application's own node that a reference names; nothing for another application's, or for none.
std::optional<Element> ownElementOf(Connections& connections, const Element& asked,
                                    const std::optional<bus::ObjectReference>& reference);
/// The application's own nodes among the references, in their order; the others are left out.
std::vector<Element> ownElementsOf(Connections& connections, const Element& asked,
                                   const std::vector<bus::ObjectReference>& references);
/// The nodes that the replies to `calls` name, in their order; nothing when any of them names no
/// node of the application's own.
std::optional<std::vector<Element>> ownElementsAnswered(Connections& connections, const Element& asked,
                                                        const bus::CallBatch& batch,
                                                        const std::vector<std::size_t>& calls);

}  // namespace tessaryn::desktop::atspi
