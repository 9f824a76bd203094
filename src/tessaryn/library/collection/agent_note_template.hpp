#pragma once

#include <filesystem>
#include <string_view>

#include "tessaryn/foundation/core/clock.hpp"
#include "tessaryn/foundation/core/time_zone.hpp"
#include "tessaryn/foundation/os/environment.hpp"
#include "tessaryn/library/model/agent_transcript_provider.hpp"
#include "tessaryn/library/notes/folder_destination.hpp"

namespace tessaryn {

/// The note of an imported chat: front matter naming the transcript, its conversation and revision,
/// then the title and every message. The metadata block of the chat's place among agent chats is
/// added to the front matter later, by the metadata refresh.
inline constexpr std::string_view agentNoteTemplate =
    "---\n"
    "transcript_id: {{id}}\n"
    "title: {{agent_title_yaml}}\n"
    "source: {{source}}\n"
    "conversation_id: {{agent_conversation_id}}\n"
    "source_revision: {{agent_revision_id}}\n"
    "started_at: {{started_at_iso}}\n"
    "imported_at: {{updated_at_iso}}\n"
    "---\n"
    "\n"
    "# {{title}}\n"
    "\n"
    "{{agent_transcript_body}}";

/// "{{source}}-{{id}}.md": "agent-<provider>-<UUID>.md".
inline constexpr std::string_view agentNoteFileName = "{{source}}-{{id}}.md";

/// The destination that writes the notes of one provider's chats into `folder` (already expanded
/// and resolved): identifier "agent-" and the provider's raw value, the agent note template, no
/// user name. Whoever must reproduce a note exactly as the collector wrote it renders it with this.
FolderDestination agentNoteDestination(AgentTranscriptProvider provider, const std::filesystem::path& folder,
                                       const TimeZone& timeZone,
                                       const Environment& environment = Environment::ofProcess(),
                                       const Clock& clock = systemClock());

}  // namespace tessaryn
