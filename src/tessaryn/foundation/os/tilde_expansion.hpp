#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "tessaryn/foundation/os/environment.hpp"

namespace tessaryn {

/// The home folder of the account named `user`, from the account database; nothing when there is
/// no such account or its home folder is not an absolute path.
std::optional<std::filesystem::path> accountHomeFolder(std::string_view user);

/// Finds the home folder of another account by its name; tests hand in a table.
using AccountHomeLookup = std::function<std::optional<std::filesystem::path>(std::string_view user)>;

/// `path` with a leading "~" expanded, as settings that users write by hand keep their folders:
/// - "~" alone, or followed by "/", stands for the home folder of `environment`;
/// - "~name", alone or followed by "/", stands for the home folder of the account "name" as `lookup`
///   finds it, and stays as written when there is no such account.
/// Any other text, a "~" inside the path included, is returned unchanged; nothing is normalised.
/// Throws `TessarynError` (configuration) when a path needs the home folder of `environment` and
/// that is not known.
std::string expandingTilde(std::string_view path, const Environment& environment = Environment::ofProcess(),
                           const AccountHomeLookup& lookup = accountHomeFolder);

}  // namespace tessaryn
