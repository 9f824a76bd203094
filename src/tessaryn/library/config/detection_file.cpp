#include "tessaryn/library/config/detection_file.hpp"

#include "tessaryn/foundation/json/tessaryn_json.hpp"
#include "tessaryn/library/config/settings_file.hpp"

namespace tessaryn {

DetectionConfig loadDetectionConfig(const std::filesystem::path& file) {
  const auto text = SettingsFile::read(file, maximumDetectionFileBytes);
  if (!text) return DetectionConfig{};
  return TessarynJSON::decode<DetectionConfig>(*text);
}

void saveDetectionConfig(const DetectionConfig& config, const std::filesystem::path& file) {
  SettingsFile::write(file, TessarynJSON::encode(config));
}

}  // namespace tessaryn
