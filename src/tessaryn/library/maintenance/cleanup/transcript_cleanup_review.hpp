#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "tessaryn/library/collection/agent_archive_entry.hpp"
#include "tessaryn/library/config/app_config.hpp"
#include "tessaryn/library/maintenance/cleanup/cleanup_context.hpp"
#include "tessaryn/library/maintenance/cleanup/transcript_cleanup_plan.hpp"

namespace tessaryn {

/// Finds, without changing anything and without a lock, exactly what one cleanup kind would touch in
/// the library of `config`, how much space it would free, which archive entries it had to leave out
/// and which files must stay unchanged until it is applied. An unchanged library gives the same plan
/// every time (every list is in path order), since the apply reviews again and compares.
///
/// Every kind but "searchCache" works from the manifest of imported chats and proves each chat's
/// current state first; a chat whose proof fails is left out and counted. `olderRevisionLimit` caps
/// the candidate items gathered from the archive. Throws `TessarynError::configuration` with a
/// sentence saying what to do, the path guard's and the decoder's errors, and `Cancelled`.
TranscriptCleanupPlan reviewCleanup(const AppConfig& config, TranscriptCleanupKind kind,
                                    std::optional<std::int64_t> olderRevisionLimit = std::nullopt,
                                    const CleanupContext& context = {});

/// Whether a name inside a chat's archive folder is a candidate of `kind` for that chat.
bool isCleanupCandidate(std::string_view name, TranscriptCleanupKind kind, const AgentArchiveEntry& entry);

}  // namespace tessaryn
