#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tessaryn/foundation/os/environment.hpp"

namespace tessaryn {

/// The product's own environment variables, which users may still have set under the former
/// product name.
namespace TessarynEnvironment {

inline constexpr std::string_view productPrefix = "TESSARYN_";
inline constexpr std::string_view legacyPrefix = "QUORVANE_";

/// The value of the variable `name`, given in full ("TESSARYN_CONFIG"). Only when that name is not
/// set at all (an empty value counts as set) and it begins with "TESSARYN_" is the same name under
/// "QUORVANE_" consulted. Any other name has no fallback.
std::optional<std::string> value(std::string_view name, const Environment& environment = Environment::ofProcess());

}  // namespace TessarynEnvironment
}  // namespace tessaryn
