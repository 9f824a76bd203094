#pragma once

#include <cstddef>
#include <filesystem>

#include "tessaryn/library/model/detection_config.hpp"

namespace tessaryn {

// The stand-alone meeting-detection file, "detection.json" beside the settings file. It is read
// only while the settings hold no `meetingDetection` group (`AppConfig::detectionSettings`); once a
// group is stored, it wins and this file is no longer consulted. Nothing here removes it.

/// The largest stand-alone detection file that is read.
inline constexpr std::size_t maximumDetectionFileBytes = std::size_t{1024} * 1024;

/// The settings in `file`, every missing or null key taking its default; all defaults when there is
/// no file. Throws the file system's error when it cannot be read, and `json::DecodingError` when a
/// key has the wrong type. Never writes.
DetectionConfig loadDetectionConfig(const std::filesystem::path& file);

/// Writes every key of `config` to `file` (creating its folders), replacing any earlier file
/// atomically. Takes no lock.
void saveDetectionConfig(const DetectionConfig& config, const std::filesystem::path& file);

}  // namespace tessaryn
