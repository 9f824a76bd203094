#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tessaryn/foundation/core/time_zone.hpp"
#include "tessaryn/foundation/os/environment.hpp"
#include "tessaryn/library/model/folder_destination_config.hpp"

#include "tessaryn/library/maintenance/exports/transcript_export_retirement.hpp"

namespace tessaryn {

/// Refuses a path any of whose components is a symbolic link: "Export removal does not follow
/// symlinks.". A component that cannot be examined is passed over.
void refuseSymlinkedAncestor(const std::filesystem::path& path);

/// The stamp of a regular file on a path without links; "A required file is unavailable." otherwise.
RetiredExportStamp retiredExportStamp(const std::filesystem::path& path);

/// The keyed hash of a file's whole content, read 64 KiB at a time.
std::uint64_t retiredExportHash(const std::filesystem::path& path);

/// What meeting notes were rendered with: the settings' destinations, the time zone and the user's
/// name.
struct MeetingNoteRendering {
  std::vector<FolderDestinationConfig> destinations;
  TimeZone timeZone = TimeZone::utc();
  std::optional<std::string> userName;
  Environment environment = Environment::ofProcess();
};

/// Proves one note against the library at `root`: its front matter names a transcript whose
/// canonical file has segments and lists the note as an export, neither changed meanwhile, and the
/// note's bytes are still what the library wrote: for a collected chat, one of its snapshots (as the
/// collector judges a note it may overwrite), for a meeting, the rendering of the transcript by the
/// destination that exported it. Otherwise it holds somebody's words and is refused with "The note
/// changed since it was exported, so it is kept.".
RetiredExportSelection proveRetiredExport(const std::filesystem::path& note, const std::filesystem::path& root,
                                          const MeetingNoteRendering& rendering);

/// Throws "A reviewed export or canonical transcript changed. Review again." unless the note and its
/// transcript are exactly as reviewed.
void reproveRetiredExport(const RetiredExportSelection& selection);

}  // namespace tessaryn
