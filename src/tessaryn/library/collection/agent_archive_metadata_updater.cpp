#include "tessaryn/library/collection/agent_archive_metadata_updater.hpp"

#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "tessaryn/foundation/core/describe.hpp"
#include "tessaryn/foundation/json/tessaryn_json.hpp"
#include "tessaryn/foundation/json/value.hpp"
#include "tessaryn/foundation/lzfse/lzfse.hpp"
#include "tessaryn/foundation/os/atomic_write.hpp"
#include "tessaryn/foundation/os/bounded_read.hpp"
#include "tessaryn/library/archive/raw_source_archive.hpp"
#include "tessaryn/library/collection/agent_collection_history.hpp"
#include "tessaryn/library/collection/agent_collection_lease.hpp"
#include "tessaryn/library/collection/agent_note_files.hpp"
#include "tessaryn/library/collection/agent_transcript_parser.hpp"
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
  JSONFileStore store;
  const std::optional<std::set<std::string>>& noteProviders;
  const AgentCollectionOptions& options;
  ArchiveManifest manifest;
  std::unordered_map<std::string, Uuid> byExternalID;
  std::unordered_map<std::string, Uuid> byInputPath;
  std::unordered_map<Uuid, AgentChatHierarchy> hierarchies;
  std::unordered_map<Uuid, std::string> readFailures;
  std::unordered_set<Uuid> retired;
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
  std::error_code error;
  if (input.parent_path().filename() == "codex-history" && std::filesystem::exists(signature, error)) {
    return metadataDocument(readRegularFile(signature, largestCodexMetadata));
  }
  return metadataDocument(RawSourceArchive::storedData(original));
}

AgentChatHierarchy startingHierarchy(Refresh& refresh, const AgentArchiveEntry& row, AgentTranscriptProvider provider) {
  const std::filesystem::path original = AgentNoteFiles::revisionSource(row, refresh.chatFolder(row.transcriptID));
  const std::string inputPath = row.inputPath.value_or("");
  const json::Value empty{json::Value::Object()};
  if (RawSourceArchive::isRetired(original)) {
    refresh.retired.insert(row.transcriptID);
    if (row.hierarchy) return *row.hierarchy;
    return AgentChatHierarchy::derive(provider, row.externalID, inputPath, empty);
  }
  if (provider != AgentTranscriptProvider::codex) {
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

void writeBackupOnce(const std::filesystem::path& backup, std::string_view bytes) {
  std::error_code error;
  if (std::filesystem::exists(std::filesystem::symlink_status(backup, error))) return;
  writeFileAtomically(backup, lzfseEncode(bytes));
}

// The blocks and message metadata of the passages, read again from the chat's original. Passages
// whose text changed since, and a conversation of another length, keep what they have.
void refreshBlocks(const Refresh& refresh, const AgentArchiveEntry& row, Transcript& transcript) {
  const std::optional<AgentTranscriptProvider> provider = agentTranscriptProvider(row.provider);
  if (!provider) return;
  const std::filesystem::path original = AgentNoteFiles::revisionSource(row, refresh.chatFolder(row.transcriptID));
  const std::string bytes = RawSourceArchive::storedData(original);
  const std::vector<AgentConversation> conversations = AgentTranscriptParser::readInput(
      bytes, *provider, row.inputPath.value_or("source.json"), refresh.options.clock->now());
  const std::string target = row.externalID.substr(0, row.externalID.find(sourceFileMarker));
  const AgentConversation* conversation = nullptr;
  for (const auto& parsed : conversations) {
    if (parsed.externalID == target) {
      conversation = &parsed;
      break;
    }
  }
  if (!conversation && conversations.size() == 1) conversation = &conversations.front();
  if (!conversation || conversation->messages.size() != transcript.segments.size()) return;
  for (std::size_t index = 0; index < transcript.segments.size(); ++index) {
    Segment& segment = transcript.segments[index];
    if (index >= conversation->messageBlocks.size() || segment.text != conversation->messages[index].text) continue;
    segment.agentBlocks = conversation->messageBlocks[index];
    if (index < conversation->messageMetadata.size()) segment.agentMessage = conversation->messageMetadata[index];
  }
}

void refreshNote(Refresh& refresh, AgentArchiveEntry& row, const AgentChatHierarchy& hierarchy) {
  const bool mayRewrite = !refresh.noteProviders || refresh.noteProviders->contains(row.provider);
  std::error_code error;
  if (!mayRewrite || !row.exportedLocation || !std::filesystem::exists(*row.exportedLocation, error)) return;
  const std::filesystem::path chatFolder = refresh.chatFolder(row.transcriptID);
  const std::string note = AgentNoteFiles::readNote(*row.exportedLocation);
  const std::optional<std::string> reference = AgentNoteFiles::noteReference(row, chatFolder);
  if (!reference) throw TessarynError::configuration("Missing exported-note snapshot. The note was kept.");
  const std::string rewritten = applyMetadataBlock(note, hierarchy, row.provider);
  const std::string rewrittenReference = applyMetadataBlock(*reference, hierarchy, row.provider);
  writeBackupOnce(chatFolder / noteBackupName, note);
  if (note != *reference) ++refresh.report.editedNotesPreserved;
  if (rewritten != note) {
    writeFileAtomically(*row.exportedLocation, rewritten, {.mode = std::nullopt});
    ++refresh.report.notesUpdated;
  }
  const std::string snapshot = AgentNoteFiles::snapshotName(row.revisionID);
  writeFileAtomically(chatFolder / snapshot, lzfseEncode(rewrittenReference));
  row.exportedSnapshot = snapshot;
}

void updateChat(Refresh& refresh, std::size_t position, const AgentChatHierarchy& hierarchy) {
  AgentArchiveEntry row = refresh.manifest[position];
  const Transcript stored = refresh.store.load(row.transcriptID);
  if (!stored.agentProvenance || stored.agentProvenance->revisionID != row.revisionID) {
    throw TessarynError::configuration("Source revision changed. Retry metadata refresh.");
  }
  Transcript transcript = stored;
  if (!refresh.retired.contains(row.transcriptID)) refreshBlocks(refresh, row, transcript);
  transcript.agentProvenance->hierarchy = hierarchy;
  writeBackupOnce(refresh.chatFolder(row.transcriptID) / transcriptBackupName, TessarynJSON::encode(stored));
  if (!refresh.store.saveIfUnchanged(transcript, stored)) {
    throw TessarynError::configuration("Source revision changed. Retry metadata refresh.");
  }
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
  Refresh refresh(storeRoot, noteProviders, options);
  std::error_code error;
  if (!std::filesystem::exists(std::filesystem::symlink_status(refresh.manifestFile, error))) return {};
  refresh.manifest = ArchiveManifest::load(refresh.manifestFile);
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
