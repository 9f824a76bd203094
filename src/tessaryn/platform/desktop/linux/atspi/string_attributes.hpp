#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tessaryn/platform/desktop/element.hpp"
#include "tessaryn/platform/desktop/linux/atspi/connections.hpp"
#include "tessaryn/platform/desktop/linux/atspi/node_memory.hpp"
#include "tessaryn/platform/desktop/string_attribute.hpp"

namespace tessaryn::desktop::atspi {

/// The text attributes of many elements asked together (see `Desktop::strings`): a node's name,
/// description and document address, and the value of a node or a text run, without the U+FFFC of
/// each child and without Gecko's padding (see `BusText`).
class StringAttributes {
 public:
  StringAttributes(Connections& connections, NodeMemory& memory) : connections_(connections), memory_(memory) {}

  /// One attribute of each element, in the order given, under one call's deadline; nothing for an
  /// element that has none, for a text longer than the desktop reads at once and for one that
  /// counts characters but answers none. A text run has a value only: its container's name and
  /// address are the container's.
  std::vector<std::optional<std::string>> of(std::span<const Element> elements, StringAttribute attribute);

 private:
  std::vector<std::optional<int>> valueEnds(std::span<const Element> elements);
  void readAgainToCounts(std::span<const Element> elements, const std::vector<std::size_t>& emptied,
                         std::vector<std::optional<std::string>>& values);

  Connections& connections_;
  NodeMemory& memory_;
};

}  // namespace tessaryn::desktop::atspi
