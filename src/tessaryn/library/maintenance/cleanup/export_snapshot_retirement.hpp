#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "tessaryn/foundation/core/time_zone.hpp"
#include "tessaryn/library/collection/agent_archive_entry.hpp"
#include "tessaryn/library/config/app_config.hpp"

namespace tessaryn {

// A recovery snapshot of an exported note is redundant exactly when its chat's source no longer
// exports notes and the note can be rebuilt from the canonical transcript byte for byte. That holds
// because the collector wrote the snapshot by compressing the note with the deterministic encoder.

/// Whether the snapshot at `snapshot` may be retired: the entry's source keeps its chats in the
/// library only, the snapshot is named after the entry's revision, and rendering the canonical
/// transcript (at most 64 MiB), with or without the chat's metadata block, compresses to exactly
/// its bytes. Every mismatch answers false; a missing transcript and read or decoding errors throw.
bool snapshotReproducesExport(const std::filesystem::path& snapshot, const AgentArchiveEntry& entry,
                              const std::filesystem::path& root, const AppConfig& config,
                              const TimeZone& timeZone = TimeZone::local());

/// Whether the compression of `note` equals the file at `snapshot`, compared a window at a time.
bool compressedEquals(std::string_view note, const std::filesystem::path& snapshot);

/// Clears the manifest's references to the reviewed snapshots, in one atomic rewrite of
/// "agent-imports/manifest.json". Throws "Markdown exports changed. Review snapshots again." when a
/// snapshot's source exports notes again or is gone, and "Snapshot references changed. Review
/// again." unless exactly one entry matches each snapshot; nothing is written then.
void retireSnapshotReferences(const std::vector<std::filesystem::path>& snapshots, const std::filesystem::path& root,
                              const AppConfig& config);

}  // namespace tessaryn
