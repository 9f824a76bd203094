#pragma once

#include <boost/describe.hpp>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tessaryn/library/collection/agent_collection_options.hpp"
#include "tessaryn/library/collection/archive_manifest.hpp"
#include "tessaryn/library/model/agent_chat_hierarchy.hpp"

namespace tessaryn {

/// What one metadata refresh did.
struct AgentMetadataUpdateReport {
  std::int64_t updated = 0;    ///< Chats whose transcript and row were rewritten.
  std::int64_t unchanged = 0;  ///< Chats whose row carried the current version and hierarchy.
  std::int64_t notesUpdated = 0;
  std::int64_t editedNotesPreserved = 0;  ///< Edited notes whose edits were kept around a new block.
  std::vector<std::string> errors;        ///< One per failed chat: provider, UUID, ": ", the reason.

  bool operator==(const AgentMetadataUpdateReport&) const = default;
};
BOOST_DESCRIBE_STRUCT(AgentMetadataUpdateReport, (), (updated, unchanged, notesUpdated, editedNotesPreserved, errors))

/// Works out where every stored chat stands among agent chats once all of them are in the archive
/// (a subagent may be collected before its parent), and writes that into each chat's transcript,
/// manifest row and exported note, whose metadata block alone changes. Chats whose row already
/// carries the current version and hierarchy cost no file access, so a refresh over an unchanged
/// archive writes nothing. Before a chat's transcript or note is first changed, a compressed copy of
/// it is kept in the chat's folder ("before-metadata-v1.json.lzfse", "before-metadata-v1.note.lzfse").
/// A failure of one chat is one message and never stops the others.
namespace AgentArchiveMetadataUpdater {

inline constexpr std::int64_t metadataVersion = 1;

/// Takes the collection lease, refreshes, and lets it go. `noteProviders` are the provider raw
/// values whose notes may be rewritten; absent means every provider. Throws the lease's errors and
/// the manifest's read or decoding error only.
AgentMetadataUpdateReport refresh(const std::filesystem::path& storeRoot,
                                  const std::optional<std::set<std::string>>& noteProviders,
                                  const AgentCollectionOptions& options = {});

/// The same refresh for a caller that already holds the lease.
AgentMetadataUpdateReport refreshWithLeaseHeld(const std::filesystem::path& storeRoot,
                                               const std::optional<std::set<std::string>>& noteProviders,
                                               const AgentCollectionOptions& options = {});

/// The same refresh over `manifest`, which the caller read from the store's manifest under the lease
/// it holds and which still holds what the file holds (`ArchiveManifest::matchesFile`): the rows are
/// not read again.
AgentMetadataUpdateReport refreshWithLeaseHeld(const std::filesystem::path& storeRoot, ArchiveManifest manifest,
                                               const std::optional<std::set<std::string>>& noteProviders,
                                               const AgentCollectionOptions& options = {});

/// A note with its metadata block written or replaced as the last lines of its front matter;
/// everything outside the block is kept byte for byte, and applying a hierarchy twice changes
/// nothing more. `provider` is the raw value used in the note links. Throws `TessarynError`
/// (configuration): "Note has no supported frontmatter. Its content was kept." or "Incomplete
/// metadata block. The note was kept.". Reads and writes no file.
std::string applyMetadataBlock(std::string_view note, const AgentChatHierarchy& hierarchy, std::string_view provider);

/// The same, in the note's own buffer, so that a note of many megabytes is not held twice; says
/// whether the note changed. A note that throws is left as it was.
bool applyMetadataBlockInPlace(std::string& note, const AgentChatHierarchy& hierarchy, std::string_view provider);

/// Throws what `applyMetadataBlock` would throw for the note, and nothing else; copies only its
/// front matter.
void requireMetadataBlockFits(std::string_view note);

/// The note without its metadata block, or nothing when it has no supported front matter or an
/// incomplete block. Two notes that differ only in their blocks, which the refresh owns, are the
/// same note of the user's.
std::optional<std::string> withoutMetadataBlock(std::string_view note);

}  // namespace AgentArchiveMetadataUpdater

}  // namespace tessaryn
