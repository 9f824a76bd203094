#pragma once

#include <filesystem>
#include <vector>

#include "tessaryn/library/collection/agent_archive_entry.hpp"
#include "tessaryn/library/config/app_config.hpp"
#include "tessaryn/library/maintenance/cleanup/cleanup_context.hpp"
#include "tessaryn/library/maintenance/cleanup_stamp.hpp"

namespace tessaryn {

/// Proves that the current state of one imported chat is intact before anything of it is offered
/// for removal, and returns the stamps of what the proof relied on: the stored current original and
/// the canonical transcript, then, as the chat's source stores it, the recovery snapshot and the
/// exported note (stamped inside its own folder). The transcript must name this chat, revision,
/// conversation and provider; for everything but `revisionsOnly` the import time, metadata version
/// and hierarchy must agree too, and an exported note must be byte for byte its snapshot.
///
/// Throws `TessarynError::configuration` with "Current archive references are not verified.",
/// "Current transcript metadata is not verified.", "Invalid recovery snapshot.", "Current export
/// references are not verified.", "An exported note has edits or its recovery snapshot is
/// invalid." or "A reviewed file changed. Review cleanup again."; errors of reading, decoding and
/// the path guard pass through. Writes nothing.
std::vector<CleanupStamp> currentRevisionStamps(const AgentArchiveEntry& entry, const std::filesystem::path& root,
                                                const AppConfig& config, bool revisionsOnly,
                                                const CleanupContext& context = {});

/// The first configured source of the entry's provider, or nothing.
const AgentTranscriptSource* sourceOfProvider(const AppConfig& config, std::string_view provider);

/// "<UUID>.export.md.lzfse".
bool isExportSnapshotName(std::string_view name);

}  // namespace tessaryn
