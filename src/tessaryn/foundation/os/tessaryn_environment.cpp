#include "tessaryn/foundation/os/tessaryn_environment.hpp"

namespace tessaryn::TessarynEnvironment {

std::optional<std::string> value(std::string_view name, const Environment& environment) {
  if (auto found = environment.value(name)) return found;
  if (!name.starts_with(productPrefix)) return std::nullopt;
  const std::string legacyName = std::string(legacyPrefix) + std::string(name.substr(productPrefix.size()));
  return environment.value(legacyName);
}

}  // namespace tessaryn::TessarynEnvironment
