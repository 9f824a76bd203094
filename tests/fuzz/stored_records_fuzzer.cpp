// Any bytes as each file the library reads back at start-up: settings and the detection file, the
// capture journal, the processing queue's pending list and failure records, a processing
// checkpoint, a transcript document and its list row, a cached row, voice profiles and the
// collection status. Each reader gives a result or refuses with its documented error
// (TessarynError, the JSON reader's DecodingError or the file system's error); the readers that
// never fail must not. A document that decodes codes to the same bytes again, and its list row read
// without decoding it equals the row of the decoded document; a failure record that reads can be
// retried.
#include <fcntl.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_input.hpp"
#include "scratch_folder.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/core/uuid.hpp"
#include "tessaryn/foundation/json/coding_error.hpp"
#include "tessaryn/foundation/json/tessaryn_json.hpp"
#include "tessaryn/foundation/os/environment.hpp"
#include "tessaryn/foundation/os/file_descriptor.hpp"
#include "tessaryn/library/collection/agent_collection_history.hpp"
#include "tessaryn/library/config/app_config.hpp"
#include "tessaryn/library/config/detection_file.hpp"
#include "tessaryn/library/maintenance/cleanup/transcript_header.hpp"
#include "tessaryn/library/model/passage_fingerprint.hpp"
#include "tessaryn/library/model/transcript.hpp"
#include "tessaryn/library/model/transcript_summary.hpp"
#include "tessaryn/library/model/transcription_progress.hpp"
#include "tessaryn/library/processing/capture_journal.hpp"
#include "tessaryn/library/recording/processing_progress.hpp"
#include "tessaryn/library/recording/speaker_labelling.hpp"
#include "tessaryn/library/speakers/profiles/json_speaker_profile_store.hpp"
#include "tessaryn/library/store/json_file_store.hpp"
#include "tessaryn/library/store/processing_queue_persistence.hpp"
#include "tessaryn/library/store/summary_record.hpp"
#include "tessaryn/library/store/transcript_row_cache.hpp"

namespace {

namespace fs = std::filesystem;
using namespace tessaryn;

const Uuid recordID = *Uuid::parse("3B0D5C7E-0000-4000-8000-000000000001");
// The identity whose checkpoints the target reads: "eyJhdWRpbyI6W119" in the files.
constexpr std::string_view checkpointIdentity = R"({"audio":[]})";

using fuzzing::require;

// What a reader gave, or nothing when it refused in a documented way.
template <class Read>
auto readOrRefused(Read read) {
  return fuzzing::readOrRefused<TessarynError, json::DecodingError, fs::filesystem_error>(read);
}

fs::path written(const fs::path& file, std::string_view bytes) {
  fs::create_directories(file.parent_path());
  fuzzing::writeBytes(file, bytes);
  return file;
}

void readSettings(const fs::path& folder, std::string_view bytes) {
  const fs::path home = folder / "home";
  const Environment environment = Environment::fromVariables({{"HOME", home.string()}}, home);
  const fs::path file = written(folder / "settings.json", bytes);
  readOrRefused([&] { return loadDetectionConfig(file); });
  const auto settings = readOrRefused([&] { return AppConfig::load(file, environment); });
  if (!settings) return;

  // Settings that were read save to a file that reads as the same settings.
  const fs::path again = folder / "again.json";
  settings->save(again);
  require(AppConfig::load(again, environment) == *settings);
}

void readCaptureJournal(const fs::path& folder, std::string_view bytes) {
  written(folder / MacCaptureJournal::fileName, bytes);
  if (auto journal = readOrRefused([&] { return MacCaptureJournal::load(folder); })) journal->markInterrupted();
}

void readProcessingQueue(const fs::path& folder, std::string_view bytes) {
  const auto queue = ProcessingQueuePersistence::inDirectory(folder);
  written(queue.url(), bytes);
  written(queue.failureURL(recordID), bytes);
  queue.pendingIDsWithoutFailure();
  const auto failures = queue.loadFailures();
  if (failures.empty()) {
    readOrRefused([&] { return queue.requeue(recordID, recordID); });
    return;
  }
  // A failure record that reads names its failure, and retrying that one puts the job back.
  require(queue.requeue(recordID, failures.front().second.failure.id));
  const auto pending = queue.pendingIDsWithoutFailure();
  require(std::ranges::find(pending, recordID) != pending.end());
}

void readCheckpoints(const fs::path& folder, std::string_view bytes) {
  const ProcessingProgress progress(folder, std::string(checkpointIdentity));
  for (const std::string_view key : {"speech-microphone", "speakers", "fingerprints"}) {
    written(progress.fileOf(key), bytes);
  }
  progress.load<TranscriptionProgress>("speech-microphone");
  progress.load<SpeakerLabelling>("speakers");
  progress.load<PassageFingerprintCollection>("fingerprints");
}

std::optional<TranscriptSummary> listRowOf(const fs::path& document) {
  const auto file = FileDescriptor::open(document, O_RDONLY);
  return readOrRefused([&] { return readSummaryRecord(file, document); });
}

void readTranscriptDocument(const fs::path& root, std::string_view bytes) {
  JSONFileStore store(root);
  const fs::path document = written(store.transcriptFile(recordID), bytes);
  readOrRefused([&] { return decodeTranscriptHeader(bytes); });
  const auto row = listRowOf(document);
  readOrRefused([&] { return store.list(); });
  const auto transcript = readOrRefused([&] { return TessarynJSON::decode<Transcript>(bytes); });
  if (!transcript) return;

  const std::string encoded = TessarynJSON::encode(*transcript);
  require(TessarynJSON::encode(TessarynJSON::decode<Transcript>(encoded)) == encoded);
  require(row == TranscriptSummary::of(*transcript));
}

void readCachedRow(const fs::path& folder, std::string_view bytes) {
  const fs::path entry = written(folder / "summaries" / "row.json", bytes);
  readTrustedRow(entry, DocumentStamp{});
}

void readVoiceProfiles(const fs::path& root, std::string_view bytes) {
  JSONSpeakerProfileStore store(root);
  written(store.speakersDirectory() / (recordID.text() + ".json"), bytes);
  const auto profiles = readOrRefused([&] { return store.profiles(); });
  if (!profiles) return;
  for (const auto& profile : *profiles) {
    const std::string encoded = TessarynJSON::encode(profile);
    require(TessarynJSON::decode<SpeakerProfile>(encoded) == profile);
  }
}

void readCollectionStatus(const fs::path& root, std::string_view bytes) {
  written(root / "agent-imports" / "collection-status.json", bytes);
  readOrRefused([&] { return AgentCollectionHistory::load(root); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzzing::ScratchFolder scratch;
  const std::string_view bytes = fuzzing::bytesOf(data, size);
  const fs::path folder = scratch.emptied("input");
  readSettings(folder / "settings", bytes);
  readCaptureJournal(folder / "journal", bytes);
  readProcessingQueue(folder / "queue", bytes);
  readCheckpoints(folder / "session", bytes);
  readTranscriptDocument(folder / "store", bytes);
  readCachedRow(folder / "store", bytes);
  readVoiceProfiles(folder / "store", bytes);
  readCollectionStatus(folder / "store", bytes);
  return 0;
}
