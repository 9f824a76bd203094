#include "tessaryn/library/collection/agent_archive_metadata_updater.hpp"

#include <exception>
#include <unordered_map>
#include <unordered_set>

#include "tessaryn/foundation/core/describe.hpp"
#include "tessaryn/foundation/json/tessaryn_json.hpp"
#include "tessaryn/foundation/json/value.hpp"
#include "tessaryn/foundation/lzfse/lzfse.hpp"
#include "tessaryn/foundation/os/atomic_write.hpp"
#include "tessaryn/foundation/os/bounded_read.hpp"
#include "tessaryn/foundation/os/entry_lookup.hpp"
#include "tessaryn/foundation/os/folder_lock.hpp"
#include "tessaryn/foundation/os/path_components.hpp"
#include "tessaryn/library/archive/raw_source_archive.hpp"
#include "tessaryn/library/chats/readers/agent_transcript_parser.hpp"
#include "tessaryn/library/collection/agent_collection_history.hpp"
#include "tessaryn/library/collection/agent_collection_lease.hpp"
#include "tessaryn/library/collection/agent_note_files.hpp"
#include "tessaryn/library/collection/archive_manifest.hpp"
#include "tessaryn/library/store/json_file_store.hpp"

namespace tessaryn::AgentArchiveMetadataUpdater {
namespace {

constexpr std::string_view transcriptBackupName = "before-metadata-v1.json.lzfse";
constexpr std::string_view noteBackupName = "before-metadata-v1.note.lzfse";
constexpr std::string_view sourceFileMarker = "/source-file:";
constexpr std::size_t largestCodexMetadata = std::size_t{64} << 20;
// Rows are written back in batches: the refresh may be repeated, and a row that was not written
// only makes its chat be refreshed again.
constexpr std::size_t rowsPerManifestWrite = 256;

// The state of one refresh, built from the manifest.
struct Refresh {
  Refresh(const std::filesystem::path& root, const std::optional<std::set<std::string>>& providers,
          const AgentCollectionOptions& refreshOptions)
      : storeRoot(root),
        importsFolder(root / "agent-imports"),
        manifestFile(importsFolder / "manifest.json"),
        store(root),
        noteProviders(providers),
        options(refreshOptions) {}

  std::filesystem::path storeRoot;
  std::filesystem::path importsFolder;
  std::filesystem::path manifestFile;
  mutable JSONFileStore store;
  const std::optional<std::set<std::string>>& noteProviders;
  const AgentCollectionOptions& options;
  ArchiveManifest manifest;
  std::unordered_map<std::string, Uuid> byExternalID;
  std::unordered_map<std::string, Uuid> byInputPath;
  std::unordered_map<Uuid, AgentChatHierarchy> hierarchies;
  std::unordered_map<Uuid, std::string> readFailures;
  AgentMetadataUpdateReport report;
  std::size_t unsavedRows = 0;

  std::filesystem::path chatFolder(const Uuid& id) const { return importsFolder / id.text(); }
};

std::string keyOf(std::string_view provider, std::string_view value) {
  return std::string(provider) + ":" + std::string(value);
}

void buildIndexes(Refresh& refresh) {
  for (const AgentArchiveEntry& row : refresh.manifest.rows()) {
    refresh.byExternalID.try_emplace(keyOf(row.provider, row.externalID), row.transcriptID);
    if (row.inputPath) refresh.byInputPath.insert_or_assign(keyOf(row.provider, *row.inputPath), row.transcriptID);
  }
}

bool isFinishedTranscript(const std::string& path) {
  const std::string extension = AgentTranscriptParser::lowercasedExtension(path);
  return extension == "md" || extension == "txt";
}

json::Value metadataDocument(std::string_view bytes) {
  json::Value document = json::parse(bytes);
  if (document.isArray()) return json::Value(json::Value::Object());
  if (!document.isObject()) throw TessarynError::configuration("Codex session metadata is not a JSON object.");
  return document;
}

// A Codex thread's session metadata: the signature the export wrote beside its file, else the
// stored original itself. A Markdown or text original has none.
json::Value codexMetadata(const AgentArchiveEntry& row, const std::filesystem::path& original) {
  const std::string inputPath = row.inputPath.value_or("");
  if (isFinishedTranscript(inputPath)) return json::Value(json::Value::Object());
  const std::filesystem::path input(inputPath);
  const std::filesystem::path signature = input.parent_path() / ".metadata" / input.filename();
  if (input.parent_path().filename() == "codex-history" && std::filesystem::exists(signature)) {
    return metadataDocument(readRegularFile(signature, largestCodexMetadata));
  }
  return metadataDocument(RawSourceArchive::storedData(original));
}

// The two hierarchies but for the transcripts they name, which every refresh works out again.
bool isSameStanding(AgentChatHierarchy first, AgentChatHierarchy second) {
  first.parentTranscriptID = second.parentTranscriptID = std::nullopt;
  first.rootTranscriptID = second.rootTranscriptID = std::nullopt;
  return first == second;
}

// A retired original can no longer be read, so its chat keeps the hierarchy of its row. Only a
// Codex thread's hierarchy is read from its original; any other chat's comes from its names alone,
// and its original is looked at only where its row holds another hierarchy than those names give.
AgentChatHierarchy startingHierarchy(const Refresh& refresh, const AgentArchiveEntry& row,
                                     AgentTranscriptProvider provider) {
  const std::filesystem::path original = AgentNoteFiles::revisionSource(row, refresh.chatFolder(row.transcriptID));
  const std::string inputPath = row.inputPath.value_or("");
  const json::Value empty{json::Value::Object()};
  if (provider != AgentTranscriptProvider::codex) {
    AgentChatHierarchy named = AgentChatHierarchy::derive(provider, row.externalID, inputPath, empty);
    const bool rowHoldsAnother = row.hierarchy && !isSameStanding(*row.hierarchy, named);
    if (rowHoldsAnother && RawSourceArchive::isRetired(original)) return *row.hierarchy;
    return named;
  }
  if (RawSourceArchive::isRetired(original)) {
    if (row.hierarchy) return *row.hierarchy;
    return AgentChatHierarchy::derive(provider, row.externalID, inputPath, empty);
  }
  return AgentChatHierarchy::derive(provider, row.externalID, inputPath, codexMetadata(row, original));
}

// The parent's transcript: a Claude Code subagent's session file lies beside its session folder,
// every other chat names its parent conversation.
std::optional<Uuid> parentTranscript(const Refresh& refresh, const AgentArchiveEntry& row,
                                     const std::string& parentConversationID) {
  const auto lookup = [](const auto& index, const std::string& key) -> std::optional<Uuid> {
    const auto found = index.find(key);
    if (found == index.end()) return std::nullopt;
    return found->second;
  };
  const std::filesystem::path input(row.inputPath.value_or(""));
  if (row.provider == rawValue(AgentTranscriptProvider::claudeCode) && row.inputPath &&
      input.parent_path().filename() == "subagents") {
    const std::filesystem::path session = input.parent_path().parent_path();
    const std::filesystem::path sessionFile = session.parent_path() / (session.filename().string() + ".jsonl");
    return lookup(refresh.byInputPath, keyOf(row.provider, sessionFile.string()));
  }
  return lookup(refresh.byExternalID, keyOf(row.provider, parentConversationID));
}

void deriveHierarchies(Refresh& refresh) {
  for (const AgentArchiveEntry& row : refresh.manifest.rows()) {
    const std::optional<AgentTranscriptProvider> provider = agentTranscriptProvider(row.provider);
    if (!provider) continue;
    AgentChatHierarchy hierarchy;
    try {
      hierarchy = startingHierarchy(refresh, row, *provider);
    } catch (const TessarynError& error) {
      // Reported as a configuration error of its own text, so its sentence is not prefixed twice.
      const bool isConfiguration = error.kind() == TessarynError::Kind::configuration;
      refresh.readFailures.insert_or_assign(row.transcriptID, isConfiguration ? error.message() : describe(error));
      continue;
    } catch (const std::exception& error) {
      refresh.readFailures.insert_or_assign(row.transcriptID, describe(error));
      continue;
    }
    hierarchy.parentTranscriptID.reset();
    hierarchy.rootTranscriptID.reset();
    if (const auto& parentConversation = hierarchy.parentConversationID) {
      hierarchy.parentTranscriptID = parentTranscript(refresh, row, *parentConversation);
      if (hierarchy.parentTranscriptID == row.transcriptID) hierarchy.parentTranscriptID.reset();
    }
    refresh.hierarchies.insert_or_assign(row.transcriptID, std::move(hierarchy));
  }
}

// Every chat's root is the top of its parent chain; a chain that meets itself loses its parent.
void resolveRoots(Refresh& refresh) {
  for (const AgentArchiveEntry& row : refresh.manifest.rows()) {
    const auto own = refresh.hierarchies.find(row.transcriptID);
    if (own == refresh.hierarchies.end()) continue;
    AgentChatHierarchy& hierarchy = own->second;
    std::unordered_set<Uuid> visited{row.transcriptID};
    Uuid root = row.transcriptID;
    std::optional<Uuid> current = hierarchy.parentTranscriptID;
    bool cycle = false;
    while (current) {
      if (!visited.insert(*current).second) {
        cycle = true;
        break;
      }
      root = *current;
      const auto parent = refresh.hierarchies.find(*current);
      current = parent == refresh.hierarchies.end() ? std::nullopt : parent->second.parentTranscriptID;
    }
    if (cycle) {
      hierarchy.parentTranscriptID.reset();
      hierarchy.rootTranscriptID.reset();
    } else {
      hierarchy.rootTranscriptID = root;
    }
  }
}

// A backup is written once, before the first refresh changes what it keeps. One that could not be
// looked for may well be there, and writing it again would replace the original with a later form.
bool hasBackup(const std::filesystem::path& backup) { return entryIsPresent(backup); }

void writeBackup(const std::filesystem::path& backup, std::string_view bytes) {
  writeFileAtomically(backup, lzfseEncode(bytes));
}

// Frees the original's buffer now: assigning empty bytes would keep it.
void releaseOriginal(AgentConversation& conversation) { const Bytes released = std::move(conversation.original); }

// The chat's conversation as its original reads now, without the original's bytes: a chat's text
// is held as few times as may be while its transcript is refreshed.
std::optional<AgentConversation> reparsedConversation(const Refresh& refresh, const AgentArchiveEntry& row) {
  const std::optional<AgentTranscriptProvider> provider = agentTranscriptProvider(row.provider);
  if (!provider) return std::nullopt;
  const std::filesystem::path original = AgentNoteFiles::revisionSource(row, refresh.chatFolder(row.transcriptID));
  // The original's bytes are released as soon as they are parsed.
  std::vector<AgentConversation> conversations =
      AgentTranscriptParser::readInput(RawSourceArchive::storedData(original), *provider,
                                       row.inputPath.value_or("source.json"), refresh.options.clock->now());
  for (auto& conversation : conversations) releaseOriginal(conversation);
  const std::string target = row.externalID.substr(0, row.externalID.find(sourceFileMarker));
  for (auto& conversation : conversations) {
    if (conversation.externalID == target) return std::move(conversation);
  }
  if (conversations.size() == 1) return std::move(conversations.front());
  return std::nullopt;
}

// Releases a string's buffer now: assigning an empty text would keep it.
void release(std::string& text) { std::string().swap(text); }

// What the original read again changes in one passage: its blocks and its message metadata.
struct PassageRefresh {
  std::size_t index = 0;
  std::optional<std::vector<AgentChatBlock>> blocks;
  std::optional<AgentMessageMetadata> message;
};

// The passages whose blocks or message metadata the conversation read again changes. A passage
// whose text changed since keeps what it has, and so does every passage when the conversation is
// of another length. Only the changes are kept: a chat refreshed just after its import has none.
std::vector<PassageRefresh> passageRefreshes(const Transcript& stored, AgentConversation conversation) {
  std::vector<PassageRefresh> refreshes;
  if (conversation.messages.size() != stored.segments.size()) return refreshes;
  for (std::size_t index = 0; index < stored.segments.size(); ++index) {
    const Segment& passage = stored.segments[index];
    if (index >= conversation.messageBlocks.size() || passage.text != conversation.messages[index].text) continue;
    PassageRefresh refresh{index, std::move(conversation.messageBlocks[index]), passage.agentMessage};
    if (index < conversation.messageMetadata.size()) refresh.message = std::move(conversation.messageMetadata[index]);
    release(conversation.messages[index].text);
    if (refresh.blocks != passage.agentBlocks || refresh.message != passage.agentMessage)
      refreshes.push_back(std::move(refresh));
  }
  return refreshes;
}

void applyRefreshes(Transcript& transcript, std::vector<PassageRefresh>& refreshes) {
  for (PassageRefresh& refresh : refreshes) {
    Segment& passage = transcript.segments[refresh.index];
    passage.agentBlocks = std::move(refresh.blocks);
    passage.agentMessage = std::move(refresh.message);
  }
}

// The note and its snapshot each take their block in their own buffer, and the note is released
// before the snapshot is written, so a chat's text is not held four times over. Both are checked
// before anything is written, so a note or snapshot that takes no block leaves everything as it was.
void refreshNote(Refresh& refresh, AgentArchiveEntry& row, const AgentChatHierarchy& hierarchy) {
  const bool mayRewrite = !refresh.noteProviders || refresh.noteProviders->contains(row.provider);
  // A note that cannot be looked at is not passed over as if it were gone: its error is the chat's.
  if (!mayRewrite || !row.exportedLocation || !std::filesystem::exists(*row.exportedLocation)) return;
  const std::filesystem::path chatFolder = refresh.chatFolder(row.transcriptID);
  std::string note = AgentNoteFiles::readNote(*row.exportedLocation);
  std::optional<std::string> reference = AgentNoteFiles::noteReference(row, chatFolder);
  if (!reference) throw TessarynError::configuration("Missing exported-note snapshot. The note was kept.");
  requireMetadataBlockFits(note);
  const bool edited = note != *reference;
  applyMetadataBlockInPlace(*reference, hierarchy, row.provider);
  if (!hasBackup(chatFolder / noteBackupName)) writeBackup(chatFolder / noteBackupName, note);
  if (edited) ++refresh.report.editedNotesPreserved;
  if (applyMetadataBlockInPlace(note, hierarchy, row.provider)) {
    // Under the folder's lock, as every export writes there, so that an export's sweep of temporary
    // notes never takes this one for a killed write's.
    withFolderLock(folderOf(*row.exportedLocation), FolderLock::Mode::exclusive,
                   [&] { writeFileAtomically(*row.exportedLocation, note, {.mode = std::nullopt}); });
    ++refresh.report.notesUpdated;
  }
  release(note);
  const std::string snapshot = AgentNoteFiles::snapshotName(row.revisionID);
  writeFileAtomically(chatFolder / snapshot, lzfseEncode(*reference));
  row.exportedSnapshot = snapshot;
}

// The transcript with the hierarchy and the blocks read again, written by compare-and-change. The
// original is parsed before the transcript is loaded, and only what it changes is kept of it, so
// that a large chat's text is not held many times over. A failure to read the original is passed
// on only once the transcript is known to be of the row's revision.
void refreshTranscript(const Refresh& refresh, const AgentArchiveEntry& row, const AgentChatHierarchy& hierarchy) {
  std::optional<AgentConversation> conversation;
  std::exception_ptr unreadableOriginal;
  try {
    const std::filesystem::path original = AgentNoteFiles::revisionSource(row, refresh.chatFolder(row.transcriptID));
    if (!RawSourceArchive::isRetired(original)) conversation = reparsedConversation(refresh, row);
  } catch (...) {
    unreadableOriginal = std::current_exception();
  }
  Transcript stored = refresh.store.load(row.transcriptID);
  if (!stored.agentProvenance || stored.agentProvenance->revisionID != row.revisionID) {
    throw TessarynError::configuration("Source revision changed. Retry metadata refresh.");
  }
  if (unreadableOriginal) std::rethrow_exception(unreadableOriginal);
  std::vector<PassageRefresh> refreshes;
  if (conversation) refreshes = passageRefreshes(stored, *std::move(conversation));
  const std::filesystem::path backup = refresh.chatFolder(row.transcriptID) / transcriptBackupName;
  if (!hasBackup(backup)) writeBackup(backup, TessarynJSON::encode(stored));
  const bool written = refresh.store.changeIfUnchanged(std::move(stored), [&](Transcript& transcript) {
    applyRefreshes(transcript, refreshes);
    transcript.agentProvenance->hierarchy = hierarchy;
  });
  if (!written) throw TessarynError::configuration("Source revision changed. Retry metadata refresh.");
}

void updateChat(Refresh& refresh, std::size_t position, const AgentChatHierarchy& hierarchy) {
  AgentArchiveEntry row = refresh.manifest[position];
  refreshTranscript(refresh, row, hierarchy);
  refreshNote(refresh, row, hierarchy);
  row.metadataVersion = metadataVersion;
  row.hierarchy = hierarchy;
  refresh.manifest.replace(position, std::move(row));
  if (++refresh.unsavedRows >= rowsPerManifestWrite) {
    refresh.manifest.save(refresh.manifestFile);
    refresh.unsavedRows = 0;
  }
  ++refresh.report.updated;
}

std::string errorLine(const AgentArchiveEntry& row, const std::string& description) {
  return row.provider + " " + row.transcriptID.text() + ": " + description;
}

bool requiresPause(const Refresh& refresh) {
  const auto space = CollectionDiskSpace::probe(refresh.importsFolder, *refresh.options.space);
  return space && space->requiresPause();
}

void updateChats(Refresh& refresh) {
  for (std::size_t position = 0; position < refresh.manifest.size(); ++position) {
    const AgentArchiveEntry& row = refresh.manifest[position];
    if (const auto failure = refresh.readFailures.find(row.transcriptID); failure != refresh.readFailures.end()) {
      refresh.report.errors.push_back(errorLine(row, describe(TessarynError::configuration(failure->second))));
      continue;
    }
    const auto computed = refresh.hierarchies.find(row.transcriptID);
    if (computed == refresh.hierarchies.end()) continue;
    if (row.metadataVersion == metadataVersion && row.hierarchy == computed->second) {
      ++refresh.report.unchanged;
      continue;
    }
    if (requiresPause(refresh)) {
      refresh.report.errors.push_back(errorLine(
          row,
          describe(TessarynError::configuration("Metadata refresh paused: less than 2 GiB of storage is available."))));
      continue;
    }
    const AgentChatHierarchy hierarchy = computed->second;
    try {
      updateChat(refresh, position, hierarchy);
    } catch (const std::exception& error) {
      refresh.report.errors.push_back(errorLine(row, describe(error)));
    }
  }
  if (refresh.unsavedRows > 0) refresh.manifest.save(refresh.manifestFile);
}

}  // namespace

AgentMetadataUpdateReport refreshWithLeaseHeld(const std::filesystem::path& storeRoot,
                                               const std::optional<std::set<std::string>>& noteProviders,
                                               const AgentCollectionOptions& options) {
  // A manifest that could not be looked for is the manifest's read error, never "nothing to refresh".
  if (!entryIsPresent(storeRoot / "agent-imports" / "manifest.json")) return {};
  return refreshWithLeaseHeld(storeRoot, ArchiveManifest::load(storeRoot / "agent-imports" / "manifest.json"),
                              noteProviders, options);
}

AgentMetadataUpdateReport refreshWithLeaseHeld(const std::filesystem::path& storeRoot, ArchiveManifest manifest,
                                               const std::optional<std::set<std::string>>& noteProviders,
                                               const AgentCollectionOptions& options) {
  Refresh refresh(storeRoot, noteProviders, options);
  refresh.manifest = std::move(manifest);
  buildIndexes(refresh);
  deriveHierarchies(refresh);
  resolveRoots(refresh);
  updateChats(refresh);
  return std::move(refresh.report);
}

AgentMetadataUpdateReport refresh(const std::filesystem::path& storeRoot,
                                  const std::optional<std::set<std::string>>& noteProviders,
                                  const AgentCollectionOptions& options) {
  const AgentCollectionLease lease = AgentCollectionLease::acquire(storeRoot / "agent-imports");
  return refreshWithLeaseHeld(storeRoot, noteProviders, options);
}

}  // namespace tessaryn::AgentArchiveMetadataUpdater
