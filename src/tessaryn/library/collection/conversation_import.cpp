#include "tessaryn/library/collection/conversation_import.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "tessaryn/foundation/core/sha256.hpp"
#include "tessaryn/foundation/json/tessaryn_json.hpp"
#include "tessaryn/foundation/os/atomic_write.hpp"
#include "tessaryn/foundation/os/exclusive_create.hpp"
#include "tessaryn/foundation/os/file_descriptor.hpp"
#include "tessaryn/foundation/os/file_error.hpp"
#include "tessaryn/library/archive/raw_source_archive.hpp"
#include "tessaryn/library/collection/agent_note_files.hpp"
#include "tessaryn/library/collection/agent_note_template.hpp"
#include "tessaryn/library/collection/chat_originals.hpp"

namespace tessaryn {
namespace {

constexpr std::string_view sourceFileMarker = "/source-file:";
constexpr mode_t chatFolderMode = 0700;
// Sets apart the names from which chat transcript identifiers are derived.
constexpr std::string_view chatIdentifierNamespace = "tessaryn.agent-chat.transcript";

struct ChatIdentity {
  std::string key;
  std::optional<std::size_t> row;
};

struct Revision {
  std::string id;
  Date importedAt;
};

// What cannot be looked at may be an edited note or transcript: its error is the chat's, never a
// sign that nothing is there.
bool fileExists(const std::filesystem::path& path) { return std::filesystem::exists(path); }

ChatOriginals::Comparison compareWithRevision(const CollectionRun& run, const AgentArchiveEntry& row,
                                              std::string_view original) {
  return ChatOriginals::compare(AgentNoteFiles::revisionSource(row, run.chatFolder(row.transcriptID)), original);
}

// The chat of a conversation: the row of its identifier, unless that row came from another file
// with other content, which makes this one a chat of its own under the identifier qualified by
// its file. A row whose original is lost cannot show that it is the same chat, so nothing of it is
// written over.
ChatIdentity identify(const CollectionRun& run, std::string_view provider, const InputFile& file,
                      const AgentConversation& conversation) {
  const std::string qualified = conversation.externalID + std::string(sourceFileMarker) + file.text;
  ChatIdentity identity{conversation.externalID, std::nullopt};
  if (run.manifest.find(provider, qualified)) identity.key = qualified;
  identity.row = run.manifest.find(provider, identity.key);
  if (!identity.row) return identity;
  const AgentArchiveEntry& row = run.manifest[*identity.row];
  if (!row.inputPath || *row.inputPath == file.text) return identity;
  if (compareWithRevision(run, row, conversation.original.view()) == ChatOriginals::Comparison::same) return identity;
  identity.key = qualified;
  identity.row = run.manifest.find(provider, qualified);
  return identity;
}

// The transcript identifier of a chat that has no row yet: derived from its provider and key
// (SHA-256, laid out as a version 8 UUID), so that a run stopped between the transcript and its row
// leaves a transcript that the next run finds again instead of storing the chat a second time.
Uuid newChatTranscriptID(std::string_view provider, std::string_view key) {
  Sha256 hasher;
  for (const std::string_view part : {chatIdentifierNamespace, provider, key}) {
    hasher.update(std::to_string(part.size()));
    hasher.update(":");
    hasher.update(part);
  }
  const Sha256Digest digest = hasher.finish();
  Uuid::Bytes bytes{};
  std::copy_n(digest.begin(), bytes.size(), bytes.begin());
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x80);  // version 8
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  return Uuid(bytes);
}

bool outputsInPlace(const CollectionRun& run, const CollectedSource& source, const AgentArchiveEntry& row) {
  if (source.exportsNotes) return AgentNoteFiles::isNotePresent(row, source.destination);
  return fileExists(run.store.transcriptFile(row.transcriptID));
}

// A transcript is the collector's own while its `updatedAt` is the import of its row's revision,
// or of its own provenance's revision (a run that stopped between the transcript and the row).
Transcript loadUnedited(CollectionRun& run, const AgentArchiveEntry& row) {
  Transcript stored = run.store.load(row.transcriptID);
  const bool matchesRow = stored.updatedAt == row.importedAt;
  const bool matchesProvenance = stored.agentProvenance && stored.updatedAt == stored.agentProvenance->importedAt;
  if (!matchesRow && !matchesProvenance) throw TessarynError::configuration(std::string(editedTranscriptMessage));
  return stored;
}

// The transcript that a stopped run stored for a chat before it could write the chat's row. It is
// taken up only while it is the collector's own, of this chat and unedited; anything else at that
// name is never overwritten.
std::optional<Transcript> loadUnrecorded(CollectionRun& run, const Uuid& id, std::string_view provider,
                                         std::string_view key) {
  if (!fileExists(run.store.transcriptFile(id))) return std::nullopt;
  Transcript stored = run.store.load(id);
  const std::optional<AgentTranscriptProvenance>& provenance = stored.agentProvenance;
  const bool ofThisChat = provenance && provenance->provider == provider && provenance->conversationID == key;
  if (!ofThisChat || stored.updatedAt != provenance->importedAt)
    throw TessarynError::configuration(std::string(editedTranscriptMessage));
  return stored;
}

// The revision that the stored transcript names when a run stopped after it saved the transcript
// and before the row, and its stored original is the one at hand: the chat keeps the original that
// the stopped run stored, and gets no second copy of it.
std::optional<Revision> unrecordedRevision(const CollectionRun& run, const AgentArchiveEntry* row,
                                           const std::optional<Transcript>& stored, std::string_view original) {
  if (!stored || !stored->agentProvenance) return std::nullopt;
  const AgentTranscriptProvenance& provenance = *stored->agentProvenance;
  if (!Uuid::parse(provenance.revisionID) || (row && provenance.revisionID == row->revisionID)) return std::nullopt;
  const std::filesystem::path source = run.chatFolder(stored->id) / (provenance.revisionID + ".source");
  if (ChatOriginals::compare(source, original) != ChatOriginals::Comparison::same) return std::nullopt;
  return Revision{provenance.revisionID, provenance.importedAt};
}

// The revision that a stopped run left in place for a changed or new chat, if any: the one its
// transcript names, else an original it stored before it could save the transcript, which the chat
// takes up as a revision imported now. Either way no second copy of the original is stored.
std::optional<Revision> recoveredRevision(const CollectionRun& run, const Uuid& id, const AgentArchiveEntry* row,
                                          const std::optional<Transcript>& stored, std::string_view original) {
  if (std::optional<Revision> revision = unrecordedRevision(run, row, stored, original)) return revision;
  const std::optional<std::string> orphaned =
      ChatOriginals::revisionHolding(run.chatFolder(id), original, row ? std::string_view(row->revisionID) : "");
  if (!orphaned) return std::nullopt;
  return Revision{*orphaned, run.now()};
}

// The note that the row names is the collector's while it equals the row's snapshot.
void requireUneditedNamedNote(const CollectionRun& run, const AgentArchiveEntry& row) {
  if (!row.exportedLocation || !fileExists(*row.exportedLocation)) return;
  const std::optional<std::string> reference = AgentNoteFiles::noteReference(row, run.chatFolder(row.transcriptID));
  if (!reference || !AgentNoteFiles::isSameNote(AgentNoteFiles::readNote(*row.exportedLocation), *reference)) {
    throw TessarynError::configuration(std::string(editedNoteMessage));
  }
}

// A note of this chat in the place where its note goes, which the row does not name: one that a
// stopped run wrote before the row held its export fields, one whose library lost its manifest, one
// of another library collecting into the same folder (a chat's note has the same name and
// transcript identifier in any library), or one planted there. It is the collector's own only while
// it equals one of the chat's snapshots or the note about to be written; anything else is kept, and
// named.
void requireOwnNoteInItsPlace(const CollectionRun& run, const CollectedSource& source, const AgentArchiveEntry* row,
                              const Transcript& rebuilt) {
  const FolderDestination destination =
      agentNoteDestination(source.provider, source.destination, run.options.timeZone, run.options.environment);
  const std::filesystem::path file = destination.plannedFile(rebuilt, {});
  if (!fileExists(file) || (row && row->exportedLocation && file == *row->exportedLocation)) return;
  if (FolderDestination::transcriptID(file) != rebuilt.id.text()) return;
  const std::string existing = AgentNoteFiles::readNote(file);
  if (AgentNoteFiles::equalsSomeSnapshot(run.chatFolder(rebuilt.id), existing)) return;
  if (AgentNoteFiles::isSameNote(existing, destination.plannedNote(rebuilt, {}).bytes)) return;
  throw TessarynError::configuration(std::string(notOwnNoteMessage) + file.string());
}

void requireUneditedNotes(const CollectionRun& run, const CollectedSource& source, const AgentArchiveEntry* row,
                          const Transcript& rebuilt) {
  if (row) requireUneditedNamedNote(run, *row);
  requireOwnNoteInItsPlace(run, source, row, rebuilt);
}

// A chat's folder is a folder of its own, and private: a link at its name, which a new chat's
// derived identifier would let anyone plant, is never written through, and a folder planted there
// is narrowed to 0700 before anything of the chat goes into it.
void createChatFolder(const std::filesystem::path& folder) {
  std::filesystem::path built;
  for (const auto& component : folder) {
    built /= component;
    if (::mkdir(built.c_str(), chatFolderMode) != 0 && errno != EEXIST) throwFileError("mkdir", built);
  }
  const FileDescriptor opened = FileDescriptor::tryOpen(folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  if (!opened) throwFileError("open", folder, errno == ELOOP ? ENOTDIR : errno);
  if ((statusOf(opened, folder).st_mode & 07777) != chatFolderMode && ::fchmod(opened.get(), chatFolderMode) != 0)
    throwFileError("chmod", folder);
}

// Frees the bytes' buffer now: assigning empty bytes would keep it.
void release(Bytes& bytes) { const Bytes released = std::move(bytes); }

void storeOriginal(const CollectedSource& source, const InputFile& file, const AgentConversation& conversation,
                   const std::filesystem::path& target) {
  const bool isExportedThread = source.codexExported && file.bytes == conversation.original.view();
  if (isExportedThread) {
    if (::link(file.path.c_str(), target.c_str()) != 0) throwFileError("link", target);
  } else {
    writeNewFileAtomically(target, conversation.original.view());
  }
  if (conversation.original.size() >= ChatOriginals::compressionThreshold) RawSourceArchive::compress(target);
}

// One passage per message, its text, blocks and metadata moved out of the conversation: a chat's
// text is held once while it is stored.
std::vector<Segment> passagesOf(AgentConversation& conversation) {
  std::vector<Segment> passages;
  passages.reserve(conversation.messages.size());
  for (std::size_t index = 0; index < conversation.messages.size(); ++index) {
    AgentConversation::Message& message = conversation.messages[index];
    Segment passage;
    passage.speaker = speaker::Named{std::move(message.role)};
    passage.text = std::move(message.text);
    if (index < conversation.messageBlocks.size()) passage.agentBlocks = std::move(conversation.messageBlocks[index]);
    if (index < conversation.messageMetadata.size())
      passage.agentMessage = std::move(conversation.messageMetadata[index]);
    passages.push_back(std::move(passage));
  }
  conversation.messages.clear();
  return passages;
}

Transcript transcriptOf(AgentConversation& conversation, const Uuid& id, std::string_view provider,
                        const std::string& key, const Revision& revision, std::optional<Date> createdAt,
                        const AgentArchiveEntry* retained) {
  Transcript transcript;
  transcript.id = id;
  transcript.title = conversation.title;
  transcript.startedAt = conversation.startedAt;
  transcript.device = CaptureDevice::imported;
  transcript.segments = passagesOf(conversation);
  transcript.createdAt = createdAt.value_or(revision.importedAt);
  transcript.updatedAt = revision.importedAt;
  transcript.source = "agent-" + std::string(provider);
  transcript.agentProvenance = AgentTranscriptProvenance{.provider = std::string(provider),
                                                         .conversationID = key,
                                                         .revisionID = revision.id,
                                                         .importedAt = revision.importedAt,
                                                         .hierarchy = retained ? retained->hierarchy : std::nullopt};
  return transcript;
}

AgentArchiveEntry rowOf(std::string_view provider, const std::string& key, const Transcript& transcript,
                        const Revision& revision, const InputFile& file, const AgentArchiveEntry* retained) {
  AgentArchiveEntry row;
  row.provider = std::string(provider);
  row.externalID = key;
  row.transcriptID = transcript.id;
  row.revisionID = revision.id;
  row.importedAt = revision.importedAt;
  row.inputPath = file.text;
  if (file.stampsRows) {
    row.inputBytes = file.size;
    row.inputModifiedMilliseconds = file.modifiedMilliseconds;
  }
  if (retained) {
    row.metadataVersion = retained->metadataVersion;
    row.hierarchy = retained->hierarchy;
  }
  return row;
}

// A chat whose transcript or row cannot be stored (a text that is not UTF-8, a transcript larger
// than the store reads back) fails before anything of it is written: an original or transcript
// without its row would be stored again, under a new chat, by every later run.
void requireStorable(const Transcript& transcript, const AgentArchiveEntry& row) {
  JSONFileStore::storedForm(transcript);
  TessarynJSON::encode(row);
}

// The chat's row replaces the one it was found by, or is appended; the manifest is written at once.
std::size_t recordRow(CollectionRun& run, const ChatIdentity& identity, AgentArchiveEntry row) {
  std::size_t position = 0;
  if (identity.row) {
    position = *identity.row;
    run.manifest.replace(position, std::move(row));
  } else {
    position = run.manifest.append(std::move(row));
  }
  run.saveManifest();
  return position;
}

}  // namespace

void importConversation(CollectionRun& run, const CollectedSource& source, const InputFile& file,
                        AgentConversation conversation) {
  const std::string provider(rawValue(source.provider));
  const ChatIdentity identity = identify(run, provider, file, conversation);
  const std::optional<AgentArchiveEntry> existing =
      identity.row ? std::optional(run.manifest[*identity.row]) : std::nullopt;
  const AgentArchiveEntry* found = existing ? &*existing : nullptr;
  const Uuid transcriptID = existing ? existing->transcriptID : newChatTranscriptID(provider, identity.key);

  // A revision of which nothing is left is a changed original: the chat is stored again while its
  // transcript and note are the collector's own.
  const bool sameOriginal =
      existing && compareWithRevision(run, *existing, conversation.original.view()) == ChatOriginals::Comparison::same;
  if (sameOriginal && outputsInPlace(run, source, *existing)) {
    ++run.report.unchanged;
    return;
  }
  const std::optional<Transcript> stored = existing ? std::optional(loadUnedited(run, *existing))
                                                    : loadUnrecorded(run, transcriptID, provider, identity.key);
  const std::optional<Revision> recovered =
      sameOriginal ? std::nullopt : recoveredRevision(run, transcriptID, found, stored, conversation.original.view());
  const bool originalInPlace = sameOriginal || recovered.has_value();
  const Revision revision = sameOriginal ? Revision{existing->revisionID, existing->importedAt}
                                         : recovered.value_or(Revision{Uuid::random().text(), run.now()});
  const std::filesystem::path chatFolder = run.chatFolder(transcriptID);
  const std::filesystem::path original = chatFolder / (revision.id + ".source");
  // A retired original keeps only its digest, from which no hierarchy can be derived again.
  const AgentArchiveEntry* retained =
      sameOriginal && existing && RawSourceArchive::isRetired(original) ? &*existing : nullptr;
  Transcript transcript = transcriptOf(conversation, transcriptID, provider, identity.key, revision,
                                       stored ? std::optional(stored->createdAt) : std::nullopt, retained);
  if (source.exportsNotes) requireUneditedNotes(run, source, found, transcript);
  AgentArchiveEntry row = rowOf(provider, identity.key, transcript, revision, file, retained);
  requireStorable(transcript, row);

  createChatFolder(chatFolder);
  if (!originalInPlace) storeOriginal(source, file, conversation, original);
  if (recovered) ChatOriginals::compressTakenUpOriginal(original, conversation.original.size());
  release(conversation.original);
  if (!run.store.saveIfUnchanged(transcript, stored)) {
    throw TessarynError::configuration(std::string(editedTranscriptMessage));
  }

  const std::size_t position = recordRow(run, identity, std::move(row));

  if (source.exportsNotes) return exportNote(run, source, std::move(transcript), position, sameOriginal);
  if (!sameOriginal) ++run.report.imported;
}

}  // namespace tessaryn
