#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace tessaryn {

/// The node that a packet reference names: "E" followed by a position in plain decimal (no sign,
/// space or leading zero) below `nodeCount`. Nothing for any other entry, which a model may write
/// and which then counts for nothing.
std::optional<std::size_t> packetReferencePosition(std::string_view entry, std::size_t nodeCount);

}  // namespace tessaryn
