#include "tessaryn/foundation/lzfse/stream_error.hpp"

#include <utility>

#include "tessaryn/foundation/core/tessaryn_error.hpp"

namespace tessaryn::lzfse {

void refuseStream(std::string sentence) { throw TessarynError::configuration(std::move(sentence)); }

}  // namespace tessaryn::lzfse
