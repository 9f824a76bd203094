#include "tessaryn/library/setup/setup_plan.hpp"

#include <stdlib.h>

#include <memory>
#include <system_error>
#include <vector>

#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/library/config/support_locations.hpp"

namespace tessaryn {
namespace {

// What the settings would be, with the detection settings that then apply: the proposed group, or
// the ones in effect when the answers leave detection alone.
struct Outcome {
  AppConfig config;
  DetectionConfig detection;
};

Outcome outcomeOf(const SetupChoices& choices, const AppConfig& config, const DetectionConfig& detection,
                  const Environment& environment) {
  auto proposed = choices.applied(config, detection, environment);
  const auto detectionAfter = proposed.meetingDetection.value_or(detection);
  return {std::move(proposed), detectionAfter};
}

bool existsFollowingLinks(const std::filesystem::path& path) {
  // Only the path shown depends on it: a folder that cannot be looked at is shown as written.
  std::error_code error;
  return std::filesystem::exists(path, error);
}

// The folder with every link resolved, or as written when it cannot be resolved.
std::filesystem::path resolved(const std::filesystem::path& folder) {
  const std::unique_ptr<char, decltype(&::free)> real(::realpath(folder.c_str(), nullptr), &::free);
  if (!real) return folder;
  return real.get();
}

void checkPlanBelongsTo(const SetupPlan& plan, const std::filesystem::path& configuration) {
  if (plan.version != SetupPlan::currentVersion ||
      plan.configurationPath != SetupPlan::canonicalConfigurationPath(configuration)) {
    throw TessarynError::configuration(
        "This setup plan belongs to a different configuration or setup version. Preview again.");
  }
}

}  // namespace

SetupPlan SetupPlan::preview(const SetupChoices& choices, const std::filesystem::path& configuration,
                             const Environment& environment) {
  const auto config = AppConfig::load(configuration, environment);
  const auto detection = config.detectionSettings(configuration);
  const auto outcome = outcomeOf(choices, config, detection, environment);
  return SetupPlan{currentVersion, canonicalConfigurationPath(configuration), choices,
                   SetupSettings::of(config, detection), SetupSettings::of(outcome.config, outcome.detection)};
}

bool SetupPlan::apply(const std::filesystem::path& configuration, const Environment& environment) const {
  checkPlanBelongsTo(*this, configuration);
  // One holding of the lock covers the read, the comparison and the write, so no other writer can
  // slip in between what was compared and what is saved.
  return withSettingsLock(configuration, [&] {
    const auto config = AppConfig::load(configuration, environment);
    const auto detection = config.detectionSettings(configuration);
    const auto current = SetupSettings::of(config, detection);
    const auto outcome = outcomeOf(choices, config, detection, environment);
    if (SetupSettings::of(outcome.config, outcome.detection) != after) {
      throw TessarynError::configuration("The proposed settings differ from the preview. Preview again.");
    }
    if (current == after) return false;
    if (current != before) throw TessarynError::configuration("Settings changed after the preview. Preview again.");
    outcome.config.save(configuration);
    return true;
  });
}

std::string SetupPlan::canonicalConfigurationPath(const std::filesystem::path& configuration) {
  const auto file = std::filesystem::absolute(configuration);
  // Walk up past the folders that do not exist yet, so that the path reads the same before and
  // after they are created.
  std::vector<std::filesystem::path> missing{file.filename()};
  auto folder = file.parent_path();
  while (folder != folder.root_path() && !existsFollowingLinks(folder)) {
    missing.push_back(folder.filename());
    folder = folder.parent_path();
  }
  auto path = resolved(folder);
  for (auto component = missing.rbegin(); component != missing.rend(); ++component) path /= *component;
  return path.string();
}

bool SetupPlan::isUsableExportFolder(std::string_view path) {
  if (!path.starts_with('/') || path.find('\0') != std::string_view::npos) return false;
  std::error_code error;
  const auto status = std::filesystem::status(std::filesystem::path(path), error);
  // A path that cannot be looked at names nothing yet; only something that is there and is not a
  // folder makes it unusable.
  if (error || !std::filesystem::exists(status)) return true;
  return std::filesystem::is_directory(status);
}

}  // namespace tessaryn
