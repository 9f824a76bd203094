#pragma once

#include <functional>
#include <string>

#include "tessaryn/foundation/core/tessaryn_error.hpp"

namespace tessaryn::testing {

/// The sentence of the `TessarynError` that `action` throws, or `whenNone` when it returns. Any
/// other exception passes on.
inline std::string errorMessageOf(const std::function<void()>& action, const std::string& whenNone = "") {
  try {
    action();
  } catch (const TessarynError& error) {
    return error.message();
  }
  return whenNone;
}

}  // namespace tessaryn::testing
