#pragma once

#include <string_view>

#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/library/collection/collection_run.hpp"
#include "tessaryn/library/model/agent_conversation.hpp"

namespace tessaryn {

inline constexpr std::string_view editedTranscriptMessage =
    "Stored transcript was edited. Keep it and review the changed source manually.";
inline constexpr std::string_view editedNoteMessage =
    "Exported note was edited. Keep it and review the changed source manually.";
/// Followed by the note's path.
inline constexpr std::string_view notOwnNoteMessage =
    "The note in this chat's place was not written by this library or was edited since, so it was kept. Move it "
    "elsewhere to collect the chat: ";

/// Stores one parsed conversation of a run: finds its chat, counts it unchanged when its original
/// and its transcript (or note) are in place, refuses to overwrite a transcript or note the user
/// edited, keeps a changed original as a new revision, saves the transcript, rewrites the manifest
/// and, for a source that exports notes, exports the note. Throws the first failure; what was
/// written before it stays.
void importConversation(CollectionRun& run, const CollectedSource& source, const InputFile& file,
                        AgentConversation conversation);

/// The chat's note for a saved transcript, its snapshot and the export fields of its row at
/// `position`; counts the export. Part of `importConversation`.
void exportNote(CollectionRun& run, const CollectedSource& source, Transcript saved, std::size_t position,
                bool sameOriginal);

}  // namespace tessaryn
