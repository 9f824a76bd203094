#include "tessaryn/foundation/os/support_folders.hpp"

#include <string>

namespace tessaryn {
namespace {

constexpr std::string_view productFolderName = "Tessaryn";
constexpr std::string_view legacyFolderName = "Quorvane";

}  // namespace

std::filesystem::path applicationSupportDirectory(const Environment& environment) {
  // A relative XDG_DATA_HOME is invalid and ignored, as the base-directory rules ask.
  if (auto dataHome = environment.absolutePath("XDG_DATA_HOME")) return *dataHome;
  return environment.homeFolder() / ".local" / "share";
}

std::filesystem::path supportFolder(std::string_view name, const Environment& environment) {
  return applicationSupportDirectory(environment) / std::string(name);
}

std::filesystem::path productSupportFolder(const Environment& environment) {
  return supportFolder(productFolderName, environment);
}

std::filesystem::path legacySupportFolder(const Environment& environment) {
  return supportFolder(legacyFolderName, environment);
}

}  // namespace tessaryn
