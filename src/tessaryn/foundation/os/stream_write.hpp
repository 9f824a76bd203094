#pragma once

#include <string_view>

namespace tessaryn {

/// Writes every byte of `bytes` to a descriptor that the caller keeps open, such as standard output:
/// interrupted calls and short writes are retried, a non-blocking descriptor that is full is waited
/// for, and a reader that went away never raises SIGPIPE. Several lines written this way by one
/// thread never interleave with each other.
///
/// Throws std::system_error: EPIPE when the reading end is gone, otherwise the write's own error.
/// After a throw an unknown prefix of `bytes` may have been written.
void writeWholeStream(int descriptor, std::string_view bytes);

}  // namespace tessaryn
