#pragma once

#include <boost/describe.hpp>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "tessaryn/foundation/os/environment.hpp"

/// The one move of a support folder left under the former product name ("Quorvane") to the
/// product support folder ("Tessaryn"), with the paths stored in its "config.json" pointed at the
/// new place. Callers run it while nothing else writes the support folder or the settings; it takes
/// no lock. After a move the former folder is gone, so running it again does nothing.
namespace tessaryn::SupportFolderMigration {

/// What a migration did. `warning` is a sentence for the user when a former folder exists and was
/// not moved, or was moved without its settings' paths being brought along.
struct Outcome {
  bool moved = false;
  std::int64_t rewrittenPaths = 0;  ///< Texts rewritten in the moved "config.json".
  std::optional<std::string> warning;

  bool operator==(const Outcome&) const = default;
};
BOOST_DESCRIBE_STRUCT(Outcome, (), (moved, rewrittenPaths, warning))

/// `migrate` from `legacySupportFolder` to `productSupportFolder`. Never throws: a failed move
/// gives `moved` false and the warning "Could not move the support folder to <path>: <reason>".
Outcome migrateIfNeeded(const Environment& environment = Environment::ofProcess());

/// Moves `legacy` to `product` when `legacy` is a folder and `product` is not (links followed):
/// - no folder at `legacy`: nothing happens;
/// - a folder at both: nothing happens, and the warning says so and asks the user to move what they
///   still need by hand;
/// - otherwise the parent of `product` is created, `legacy` is moved there without replacing
///   anything (so a file at `product` makes the move fail), and the paths in its settings are
///   rewritten (`rewriteConfigPaths`). When the settings hold paths that cannot be brought along,
///   the folder stays moved and the warning says so.
/// Throws the file system's error when the folder cannot be created or moved.
Outcome migrate(const std::filesystem::path& legacy, const std::filesystem::path& product,
                const Environment& environment = Environment::ofProcess());

/// Rewrites "config.json" in `folder`, where every text value that is `legacy` or lies below it
/// ("<legacy>/...") is made to name the same place under `product`; when both lie in the home
/// folder, the forms written with "~" are rewritten too. Keys, numbers and other texts stay. Writes
/// (atomically, pretty with sorted keys, no lock) only when something changed, and returns the count
/// of texts rewritten. Never throws: a missing, unreadable or malformed file, or a failed write,
/// gives 0 and leaves the file as it was.
std::int64_t rewriteConfigPaths(const std::filesystem::path& folder, const std::filesystem::path& legacy,
                                const std::filesystem::path& product,
                                const Environment& environment = Environment::ofProcess());

}  // namespace tessaryn::SupportFolderMigration
