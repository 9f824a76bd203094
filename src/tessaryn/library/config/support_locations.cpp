#include "tessaryn/library/config/support_locations.hpp"

#include "tessaryn/foundation/os/support_folders.hpp"

namespace tessaryn {

std::filesystem::path defaultConfigURL(const Environment& environment) {
  return productSupportFolder(environment) / "config.json";
}

std::filesystem::path defaultStoreURL(const Environment& environment) {
  return productSupportFolder(environment) / "store";
}

std::filesystem::path defaultModelURL(const Environment& environment) {
  return productSupportFolder(environment) / "models" / "ggml-base.en.bin";
}

std::filesystem::path legacyDetectionURL(const Environment& environment) {
  return productSupportFolder(environment) / "detection.json";
}

std::filesystem::path legacyDetectionURLBeside(const std::filesystem::path& settingsFile) {
  return folderOf(settingsFile) / "detection.json";
}

}  // namespace tessaryn
