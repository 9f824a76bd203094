#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "tessaryn/foundation/os/environment.hpp"
#include "tessaryn/foundation/os/free_space.hpp"
#include "tessaryn/library/search/core_resources.hpp"

/// Installs, replaces and removes the local search add-on: a private Node.js runtime and the search
/// package with its dependencies, installed by npm from the two manifests among the core resources,
/// in "addons/local-search" of the product support folder. An install is built whole in a private
/// staging folder and moved into place only after the new runtime has loaded the search package
/// once, so a failed install or update leaves the installed add-on as it was.
///
/// Every refusal is a `TessarynError` (configuration) with one sentence for people.
namespace tessaryn::LocalSearchInstaller {

inline constexpr std::string_view nodeVersion = "24.12.0";
/// The volume must have more than this many bytes free.
inline constexpr std::uint64_t requiredFreeBytes = std::uint64_t{2} * 1024 * 1024 * 1024;
/// The largest runtime archive that a download accepts; it goes to a file as it arrives.
inline constexpr std::size_t largestArchiveBytes = std::size_t{256} * 1024 * 1024;

/// Where the runtime comes from and what it must be.
struct RuntimeSource {
  /// The folder of the runtime vendor's archives for `nodeVersion`; the archive's file name is
  /// appended. A loopback address is reached over plain HTTP, any other host only over HTTPS.
  std::string baseLocation = "https://nodejs.org/dist/v24.12.0/";
  /// The SHA-256 of the archive in lower-case hexadecimal; absent: the published digest of the
  /// architecture's archive.
  std::optional<std::string> expectedDigest;
};

struct Options {
  Environment environment = Environment::ofProcess();  ///< Finds the support folder; children inherit it.
  const VolumeSpace* volumeSpace = &systemVolumeSpace();
  const CoreResources* resources = &CoreResources::standard();
  RuntimeSource source;
  /// The machine name that uname(2) reports; absent: this computer's.
  std::optional<std::string> machine;
  /// A folder of packages that npm reads instead of the network (offline). Absent: npm fetches
  /// the packages into a cache inside the staging folder, which is deleted before the swap.
  std::optional<std::filesystem::path> packageCache;
};

/// "arm64" for an ARM machine name ("aarch64", "arm64"), else "x64".
std::string architectureWord(std::string_view machine);
/// The published SHA-256 of the runtime archive for an architecture word.
std::string publishedDigest(std::string_view architecture);

/// Installs the add-on, or replaces the installed one. On success the add-on folder holds the new
/// installation, and no staging folder, download, npm cache, replaced add-on or lock remains. Fails
/// with "Local Search installation is already running." while another install holds the lock
/// folder, "Free at least 2 GiB before installing Local Search.", "Invalid runtime download URL.",
/// "Native runtime download failed." for an answer other than 200, "Runtime checksum failed. The
/// add-on was not installed.", "Missing Local Search installation manifest.", or the error of the
/// step that failed (download, unpacking, npm, the import check, a move).
void install(const Options& options = {});

/// Deletes the add-on folder; refuses with "Wait for the search operation to finish." while the
/// store's index lock or the install lock exists. Nothing installed: nothing to do.
void removeAddOn(const std::filesystem::path& storeRoot, const Environment& environment = Environment::ofProcess());

/// Deletes the store's "search" folder; refuses with "Wait for the index update to finish." while
/// its index lock exists.
void removeSearchIndex(const std::filesystem::path& storeRoot);

}  // namespace tessaryn::LocalSearchInstaller
