#pragma once

#include <boost/describe.hpp>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "tessaryn/foundation/os/environment.hpp"
#include "tessaryn/library/setup/setup_choices.hpp"
#include "tessaryn/library/setup/setup_settings.hpp"

namespace tessaryn {

/// One previewed change of the settings file: the answers, and the settings as the user sees them
/// before and after. The desktop application shows `before` and `after` and, once the user
/// confirms, applies exactly this plan (one decoded from JSON applies the same way).
///
/// Applying writes only when the settings on disk are still `before`, does nothing when they are
/// already `after`, and otherwise refuses with a sentence ending in "Preview again.". Only what
/// `SetupSettings` shows takes part: a change elsewhere in the file does not stop an apply, and is
/// kept by it.
struct SetupPlan {
  std::int64_t version = 0;       ///< `currentVersion`; no other version is applied.
  std::string configurationPath;  ///< `canonicalConfigurationPath` of the previewed settings file.
  SetupChoices choices;
  SetupSettings before;
  SetupSettings after;

  /// The version a preview writes.
  static constexpr std::int64_t currentVersion = 2;

  /// The plan of `choices` for the settings file `configuration` (the first-run settings when there is
  /// none). Takes no lock and writes nothing. Throws the first refusal of `SetupChoices::applied`, and
  /// the read and decoding errors of the settings file and of the stand-alone detection file.
  static SetupPlan preview(const SetupChoices& choices, const std::filesystem::path& configuration,
                           const Environment& environment = Environment::ofProcess());

  /// Applies the plan to `configuration` inside the settings lock, from loading the file to saving
  /// it. True when the file was written; false when the settings already are `after`. Throws
  /// `TessarynError` (configuration) for a plan of another version or file (before the lock is
  /// taken), for settings that no longer match the preview, and for the refusals of
  /// `SetupChoices::applied`; read, decoding, lock and write errors pass through. Nothing is written
  /// when it throws.
  bool apply(const std::filesystem::path& configuration,
             const Environment& environment = Environment::ofProcess()) const;

  /// The path of `configuration` with every link resolved in the part that exists, and the rest
  /// kept as written: the same text for every path to the file, whether or not its folder exists yet.
  static std::string canonicalConfigurationPath(const std::filesystem::path& configuration);

  /// Whether `path` can be a Markdown folder: it begins with "/", holds no NUL character, and names
  /// either nothing or a folder (links followed).
  static bool isUsableExportFolder(std::string_view path);

  bool operator==(const SetupPlan&) const = default;
};
BOOST_DESCRIBE_STRUCT(SetupPlan, (), (version, configurationPath, choices, before, after))

}  // namespace tessaryn
