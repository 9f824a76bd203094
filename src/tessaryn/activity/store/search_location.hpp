#pragma once

#include <filesystem>

#include "tessaryn/foundation/os/environment.hpp"

namespace tessaryn {

/// Where the activity store lives. A lookup only: nothing is created or examined on disk.
namespace ActivitySearchLocation {

/// The activity folder, by the first rule that applies:
/// - `TESSARYN_ACTIVITY_ROOT`, taken as it stands ("~" is not expanded), a relative path resolved
///   against `workingFolder`;
/// - "activity" beside the settings file named by `TESSARYN_CONFIG`, with a leading "~" expanded to
///   the home folder;
/// - "activity" in the product support folder.
/// An empty value counts as unset. Both names are read as written: the former product prefix does
/// not apply to them. Throws only when the home folder is needed and cannot be found at all.
std::filesystem::path activityRoot(const Environment& environment = Environment::ofProcess(),
                                   const std::filesystem::path& workingFolder = std::filesystem::current_path());

}  // namespace ActivitySearchLocation
}  // namespace tessaryn
