#pragma once

#include <cstddef>

namespace tessaryn::lzfse {

/// Asks the system to back the whole large pages inside a buffer of `size` bytes at `start` that has
/// not been touched yet with large pages. Filling a buffer of many megabytes then takes a few hundred
/// page faults instead of one for every 4 KiB, which is a large share of decoding time. Only advice:
/// where the system declines, nothing changes.
void adviseLargePages(void* start, std::size_t size);

}  // namespace tessaryn::lzfse
