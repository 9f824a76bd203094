#include "recording_fixture.hpp"

#include <stdexcept>

#include "tessaryn/foundation/os/environment.hpp"
#include "tessaryn/library/notes/folder_destination.hpp"

namespace tessaryn::testing {

namespace fs = std::filesystem;

Date dateAt(std::string_view text) {
  const auto date = parseISO8601(text);
  if (!date) throw std::invalid_argument("Not a date: " + std::string(text));
  return *date;
}

EngineSegment spoken(double start, double end, std::string text) {
  EngineSegment segment;
  segment.start = start;
  segment.end = end;
  segment.text = std::move(text);
  return segment;
}

std::vector<EngineSegment> ScriptedEngine::transcribe(const fs::path& file, const TranscriptionOptions&,
                                                      const ProgressHandler&, std::stop_token stop) {
  const std::string name = file.filename().string();
  calls.push_back(name);
  throwIfCancelled(stop);
  if (whileWorking) whileWorking(file);
  if (failsOn.contains(name)) throw TessarynError::engineFailed("no speech model for " + name);
  const auto found = segmentsByFileName.find(name);
  return found == segmentsByFileName.end() ? std::vector<EngineSegment>{} : found->second;
}

RecordingFixture::RecordingFixture()
    : store(std::make_shared<JSONFileStore>(folder / "library")), notesFolder(folder / "notes") {
  pipeline = makePipeline();
}

std::unique_ptr<RecordingPipeline> RecordingFixture::makePipeline(RetentionConfig retention, bool storageOnly) {
  auto notes = std::make_shared<FolderDestination>(
      FolderDestinationConfig{"notes", notesFolder.string(), "{{title}}", "transcript_id: {{id}}\n{{title}}"},
      TimeZone::utc(), std::nullopt, std::nullopt, Environment::fromVariables({{"HOME", folder.path().string()}}),
      clock);
  auto made =
      std::make_unique<RecordingPipeline>(store, engine, std::vector<std::shared_ptr<Destination>>{notes}, retention,
                                          storageOnly, TimeZone::utc(), [this] { return clock.now(); });
  made->settings.progress = [this](const std::string& line) { progress.push_back(line); };
  return made;
}

Transcript RecordingFixture::savedRecording(double microphoneSeconds, double systemSeconds) {
  Transcript transcript;
  transcript.id = Uuid::random();
  transcript.title = "Weekly sync";
  transcript.startedAt = clock.now();
  transcript.endedAt = clock.now() + std::max(microphoneSeconds, systemSeconds);
  transcript.createdAt = clock.now();
  transcript.updatedAt = clock.now();
  const auto addTrack = [&](TrackKind kind, double seconds) {
    if (seconds <= 0) return;
    const std::string name(trackFileName(kind));
    writeFixtureFile(sessionFile(transcript.id, name), speechAudio(seconds));
    transcript.tracks.push_back(TrackInfo{kind, name, seconds, 0});
  };
  addTrack(TrackKind::microphone, microphoneSeconds);
  addTrack(TrackKind::systemAudio, systemSeconds);
  store->save(transcript);
  return transcript;
}

fs::path RecordingFixture::sessionFile(const Uuid& id, const std::string& name) {
  return store->sessionDirectory(id) / name;
}

}  // namespace tessaryn::testing
