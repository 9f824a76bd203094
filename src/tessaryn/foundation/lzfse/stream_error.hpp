#pragma once

#include <string>

namespace tessaryn::lzfse {

/// Refuses input that cannot be decoded, as `TessarynError::configuration` with `sentence`, which
/// says what is wrong with it.
[[noreturn]] void refuseStream(std::string sentence);

}  // namespace tessaryn::lzfse
