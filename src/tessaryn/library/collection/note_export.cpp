// Belongs to conversation_import.hpp: a collected chat exported as a note, its record and snapshot kept.

#include "tessaryn/foundation/lzfse/lzfse.hpp"
#include "tessaryn/foundation/os/atomic_write.hpp"
#include "tessaryn/library/collection/agent_note_files.hpp"
#include "tessaryn/library/collection/agent_note_template.hpp"
#include "tessaryn/library/collection/conversation_import.hpp"

namespace tessaryn {

void exportNote(CollectionRun& run, const CollectedSource& source, Transcript saved, std::size_t position,
                bool sameOriginal) {
  FolderDestination destination = agentNoteDestination(source.provider, source.destination, run.options.timeZone,
                                                       run.options.environment, *run.options.clock);
  const ExportRecord record = destination.exportTranscript(saved, {});
  const Uuid id = saved.id;
  saved = Transcript();  // what is written back comes from the store

  // Written back by compare-and-change against the transcript as stored, so that a concurrent edit
  // is never undone, and without a changed copy of the chat's text beside it.
  Transcript stored = run.store.load(id);
  const auto addExport = [&record](Transcript& exported) { exported.exports = {record}; };
  if (!run.store.changeIfUnchanged(std::move(stored), addExport)) {
    throw TessarynError::configuration(std::string(editedTranscriptMessage));
  }

  AgentArchiveEntry row = run.manifest[position];
  row.exportedLocation = record.location;
  const std::string note = AgentNoteFiles::readNote(record.location);
  const std::string snapshot = AgentNoteFiles::snapshotName(row.revisionID);
  writeFileAtomically(run.chatFolder(id) / snapshot, lzfseEncode(note));
  row.exportedSnapshot = snapshot;
  run.manifest.replace(position, std::move(row));
  run.saveManifest();

  ++run.report.exported;
  if (!sameOriginal) ++run.report.imported;
}

}  // namespace tessaryn
