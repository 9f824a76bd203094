#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tessaryn::fuzzing {

/// The fuzzer's bytes as text; not necessarily UTF-8.
inline std::string_view bytesOf(const std::uint8_t* data, std::size_t size) {
  return size == 0 ? std::string_view() : std::string_view(reinterpret_cast<const char*>(data), size);
}

}  // namespace tessaryn::fuzzing
