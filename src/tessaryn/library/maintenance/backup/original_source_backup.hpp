#pragma once

#include <boost/describe.hpp>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "tessaryn/foundation/core/uuid.hpp"
#include "tessaryn/foundation/os/environment.hpp"
#include "tessaryn/foundation/os/file_descriptor.hpp"
#include "tessaryn/library/maintenance/cleanup/cleanup_context.hpp"

namespace tessaryn {

// Originals of imported chats copied out of the store into a folder the user chooses, as packages
// that describe themselves: "Tessaryn Original Imports/<transcript>/<revision>/" holds
// "revision.json" and exactly one copy, "original.source" (the plain bytes) or
// "original.source.traw" (a single-file archive with the stored frames). A package takes its final
// name by one rename, only once it is complete, verified and synced, so a package that exists may
// stand in for the local original. docs/formats/original-imports.md has the layout.

inline constexpr std::string_view originalImportsFolderName = "Tessaryn Original Imports";

/// "revision.json": which chat and revision a package holds.
struct OriginalSourceRecord {
  std::int64_t version = 1;
  std::string provider;
  std::string conversationID;
  Uuid transcriptID;
  Uuid revisionID;

  bool operator==(const OriginalSourceRecord&) const = default;
};
BOOST_DESCRIBE_STRUCT(OriginalSourceRecord, (), (version, provider, conversationID, transcriptID, revisionID))

struct OriginalSourceBackupResult {
  std::int64_t copied = 0;           ///< Packages this run built.
  std::int64_t alreadyArchived = 0;  ///< Packages that were there and passed their check.

  bool operator==(const OriginalSourceBackupResult&) const = default;
};
BOOST_DESCRIBE_STRUCT(OriginalSourceBackupResult, (), (copied, alreadyArchived))

/// The archive folder for the folder the user chose: that folder itself when it bears the archive's
/// name, else the archive's name inside it. Throws "Choose an archive folder outside Tessaryn’s
/// application data." when it overlaps the store or the product's support folder, and the path
/// guard's error unless the chosen folder exists without a link on its way.
std::filesystem::path originalImportsFolder(const std::filesystem::path& chosen, const std::filesystem::path& store,
                                            const Environment& environment = Environment::ofProcess());

/// Copies every stored revision of every chat in the manifest into its package under the collection
/// lease; packages already there are checked, never rewritten. A store without a manifest gives
/// zeros. Completed packages stay when a later one fails, so the run can simply be repeated.
OriginalSourceBackupResult archiveOriginalSources(const std::filesystem::path& store,
                                                  const std::filesystem::path& chosen,
                                                  const CleanupContext& context = {});

/// The package's copy: "original.source" when there is one, else "original.source.traw".
std::filesystem::path archivedOriginal(const std::filesystem::path& package);

/// Throws unless the package holds exactly `expected` and a copy of `storedOriginal`: "An archive
/// package has conflicting revision metadata." or the archive's verification error.
void checkOriginalPackage(const std::filesystem::path& package, const OriginalSourceRecord& expected,
                          const std::filesystem::path& storedOriginal, const std::stop_token& stop = {});

/// Writes the original content of a package, decoded, into `target`; the caller syncs and closes it.
void writeArchivedOriginal(const std::filesystem::path& package, const FileDescriptor& target,
                           const std::filesystem::path& targetPath, const std::stop_token& stop = {});

}  // namespace tessaryn
