#include "tessaryn/library/recording/recording_pipeline.hpp"

#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/library/recording/processing_note.hpp"
#include "tessaryn/library/store/json_file_store.hpp"

namespace tessaryn {

RecordingPipeline::RecordingPipeline(std::shared_ptr<TranscriptStore> store,
                                     std::shared_ptr<TranscriptionEngine> engine,
                                     std::vector<std::shared_ptr<Destination>> destinations, RetentionConfig retention,
                                     bool storageOnly, TimeZone timeZone, std::function<Date()> now)
    : store_(std::move(store)),
      engine_(std::move(engine)),
      destinations_(std::move(destinations)),
      retention_(retention),
      storageOnly_(storageOnly),
      timeZone_(std::move(timeZone)),
      now_(std::move(now)) {}

void RecordingPipeline::appendProcessingNote(std::string_view text, Transcript& transcript) const {
  if (!transcript.processingNotes) transcript.processingNotes.emplace();
  transcript.processingNotes->push_back(noteTimestamp(now(), timeZone_) + " " + std::string(text));
}

void RecordingPipeline::report(const std::string& line) const {
  if (settings.progress) settings.progress(line);
}

void RecordingPipeline::saveIfUnchanged(const Transcript& transcript, const Transcript& expected,
                                        std::string_view refusal) const {
  // Only the file store can compare and write under the canonical write lock; any other store keeps
  // what was saved last.
  if (dynamic_cast<const JSONFileStore*>(store_.get()) == nullptr) {
    store_->save(transcript);
    return;
  }
  // The store takes the canonical write lock itself and compares under it.
  if (!store_->saveIfUnchanged(transcript, expected)) throw TessarynError::configuration(std::string(refusal));
}

}  // namespace tessaryn
