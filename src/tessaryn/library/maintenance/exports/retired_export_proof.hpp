#pragma once

#include <filesystem>

#include "tessaryn/library/maintenance/exports/transcript_export_retirement.hpp"

namespace tessaryn {

/// Refuses a path any of whose components is a symbolic link: "Export removal does not follow
/// symlinks.". A component that cannot be examined is passed over.
void refuseSymlinkedAncestor(const std::filesystem::path& path);

/// The stamp of a regular file on a path without links; "A required file is unavailable." otherwise.
RetiredExportStamp retiredExportStamp(const std::filesystem::path& path);

/// The keyed hash of a file's whole content, read 64 KiB at a time.
std::uint64_t retiredExportHash(const std::filesystem::path& path);

/// Proves one note against the library at `root`: its front matter names a transcript whose
/// canonical file has segments and lists the note as an export, and neither changed meanwhile.
RetiredExportSelection proveRetiredExport(const std::filesystem::path& note, const std::filesystem::path& root);

/// Throws "A reviewed export or canonical transcript changed. Review again." unless the note and its
/// transcript are exactly as reviewed.
void reproveRetiredExport(const RetiredExportSelection& selection);

}  // namespace tessaryn
