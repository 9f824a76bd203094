#pragma once

#include <cstddef>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "tessaryn/activity/synthesis/model_calls.hpp"

namespace tessaryn {

/// A run of consecutive nodes that go to the model together.
struct PacketSpan {
  std::size_t first = 0;
  std::size_t count = 0;

  bool operator==(const PacketSpan&) const = default;
};

/// How a synthesis writes the text it tests against the model: what comes before the first entry,
/// the entry of one node at its place in the packet (with whatever separates it from the one
/// before), and what comes after the last entry.
struct PacketProbe {
  std::string opening;
  std::function<void(std::string& out, std::size_t position, std::size_t node)> appendEntry;
  std::string_view closing;
};

/// Cuts `nodeCount` nodes, in order, into packets that each fit: a node joins the current packet
/// while the probe of the packet with it fits, and otherwise starts the next one. `fits` is asked
/// once per node and once more for each new packet; the probe grows in one buffer, so packing costs
/// the length of the text once, however many nodes there are. No nodes give no packets. Throws
/// `ActivityProcessingFailure` (`contextLimit`) when a node does not fit on its own, and whatever
/// `fits` throws.
std::vector<PacketSpan> packGreedily(std::size_t nodeCount, const PacketProbe& probe, const ActivityPromptFits& fits,
                                     const std::stop_token& stop);

}  // namespace tessaryn
