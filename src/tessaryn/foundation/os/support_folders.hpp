#pragma once

#include <filesystem>
#include <string_view>

#include "tessaryn/foundation/os/environment.hpp"

namespace tessaryn {

/// The user's folder for application data: XDG_DATA_HOME when it is set to an absolute path, else
/// ".local/share" in the home folder. A lookup: nothing is created or examined.
std::filesystem::path applicationSupportDirectory(const Environment& environment = Environment::ofProcess());

/// The folder `name` in the application-support folder.
std::filesystem::path supportFolder(std::string_view name, const Environment& environment = Environment::ofProcess());

/// "Tessaryn" in the application-support folder: the support folder of this system. Whoever creates
/// it creates it private (mode 0700, `createPrivateFolders`); the lookup creates nothing.
std::filesystem::path productSupportFolder(const Environment& environment = Environment::ofProcess());

/// "Quorvane" in the application-support folder: the support folder of the former product name,
/// which a migration moves to the product support folder.
std::filesystem::path legacySupportFolder(const Environment& environment = Environment::ofProcess());

}  // namespace tessaryn
