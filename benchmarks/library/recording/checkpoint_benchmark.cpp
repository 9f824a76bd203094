// What checkpoints add to the processing of a two-hour recording: the identity, coded once per
// run, the saves of both tracks' transcriptions and of the speaker stage, and the fingerprint
// collection's saves as it grows, with their bytes.

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <filesystem>
#include <string>

#include "tessaryn/foundation/os/atomic_write.hpp"
#include "tessaryn/library/model/transcription_progress.hpp"
#include "tessaryn/library/recording/processing_progress.hpp"
#include "tessaryn/library/recording/speaker_labelling.hpp"
#include "tessaryn/library/speakers/fingerprints/passage_fingerprint_collector.hpp"
#include "tessaryn/library/store/json_file_store.hpp"

namespace tessaryn {
namespace {

namespace fs = std::filesystem;

constexpr double recordingSeconds = 2 * 3600;
constexpr double secondsPerPassage = 4;
constexpr int wordsPerPassage = 12;

/// One track of two hours: a passage every four seconds, each with its word timings.
TranscriptionProgress twoHourTrack() {
  TranscriptionProgress progress;
  for (double start = 0; start + secondsPerPassage <= recordingSeconds; start += secondsPerPassage) {
    EngineSegment segment{start, start + 3.5, "", 0.93, std::vector<WordTiming>{}};
    for (int word = 0; word < wordsPerPassage; ++word) {
      const double at = start + word * 0.25;
      segment.text += (word ? " " : "") + std::string("budget");
      segment.words->push_back(WordTiming{"budget", at, at + 0.2});
    }
    progress.segments.push_back(std::move(segment));
  }
  progress.processedThrough = recordingSeconds;
  progress.complete = true;
  return progress;
}

SpeakerLabelling twoHourLabelling(const TranscriptionProgress& track) {
  SpeakerLabelling labelling;
  for (const EngineSegment& engineSegment : track.segments) {
    for (const Speaker& speaker : {Speaker(speaker::Me{}), Speaker(speaker::Anonymous{"2"})}) {
      Segment segment;
      segment.speaker = speaker;
      segment.start = engineSegment.start;
      segment.end = engineSegment.end;
      segment.text = engineSegment.text;
      segment.confidence = engineSegment.confidence;
      labelling.segments.push_back(std::move(segment));
    }
  }
  labelling.embeddings["2"] = std::vector<float>(256, 0.0625F);
  return labelling;
}

struct Scene {
  Scene() {
    char name[] = "/tmp/tessaryn-checkpoint-bench-XXXXXX";
    folder = ::mkdtemp(name);
    identity.engine = "bench";
    identity.transcript.title = "Two hours";
    identity.audio = {{"mic.wav", 230400044, {}, 1}, {"system.wav", 230400044, {}, 2}};
  }
  ~Scene() { fs::remove_all(folder); }

  fs::path folder;
  ProcessingProgress::Identity identity;
  TranscriptionProgress track = twoHourTrack();
  SpeakerLabelling labelling = twoHourLabelling(track);
};

Scene& scene() {
  static Scene shared;
  return shared;
}

/// The identity of a first run, whose transcript has no passages yet, or (argument 1) of a run that
/// works out the speakers of a processed two-hour recording again.
ProcessingProgress::Identity identityOf(std::int64_t reprocessing) {
  ProcessingProgress::Identity identity = scene().identity;
  if (reprocessing) identity.transcript.segments = scene().labelling.segments;
  return identity;
}

void codeTheIdentity(benchmark::State& state) {
  const ProcessingProgress::Identity identity = identityOf(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(identity.encoded());
  state.counters["bytes"] = static_cast<double>(identity.encoded().size());
}
BENCHMARK(codeTheIdentity)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

/// The checkpoints of one run: both tracks once finished, and the speaker stage.
void saveTheCheckpointsOfATwoHourRun(benchmark::State& state) {
  fs::remove_all(scene().folder / ProcessingProgress::directoryName);
  const ProcessingProgress store(scene().folder, identityOf(state.range(0)).encoded());
  for (auto _ : state) {
    store.save(scene().track, "speech-microphone");
    store.save(scene().track, "speech-systemAudio");
    store.save(scene().labelling, "speakers");
  }
  std::uintmax_t bytes = 0;
  for (const auto& entry : fs::directory_iterator(store.directory())) bytes += entry.file_size();
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["passages"] = static_cast<double>(scene().track.segments.size() * 2);
}
BENCHMARK(saveTheCheckpointsOfATwoHourRun)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void restoreATwoHourTrack(benchmark::State& state) {
  const ProcessingProgress store(scene().folder, scene().identity.encoded());
  store.save(scene().track, "speech-microphone");
  for (auto _ : state) benchmark::DoNotOptimize(store.load<TranscriptionProgress>("speech-microphone"));
}
BENCHMARK(restoreATwoHourTrack)->Unit(benchmark::kMillisecond);

/// Answers every window at once with one voice, so that only the collector's own work and its
/// checkpoints are timed.
class SteadyVoice final : public SpeakerSampleExtractor {
 public:
  std::optional<std::vector<float>> embedding(const std::filesystem::path&, double, double, std::stop_token) override {
    return vector_;
  }
  SpeakerSampleAnalysis analyze(const std::filesystem::path&, double start, double end, std::stop_token) override {
    return SpeakerSampleAnalysis{vector_, end - start, 0, 1, 0};
  }

 private:
  std::vector<float> vector_ = std::vector<float>(256, 0.0625F);
};

/// The fingerprints of both tracks of the two-hour recording, with (argument 1) or without their
/// checkpoints saved; the difference is what the checkpoints add.
void collectTheFingerprintsOfATwoHourRun(benchmark::State& state) {
  JSONFileStore store(scene().folder / "library");
  Transcript transcript = scene().identity.transcript;
  transcript.segments = scene().labelling.segments;
  transcript.tracks = {TrackInfo{TrackKind::microphone, "mic.wav", recordingSeconds, 0},
                       TrackInfo{TrackKind::systemAudio, "system.wav", recordingSeconds, 0}};
  const fs::path session = store.sessionDirectory(transcript.id);
  for (const char* name : {"mic.wav", "system.wav"}) writeFileAtomically(session / name, "audio");
  const ProcessingProgress checkpoints(session, scene().identity.encoded());
  std::int64_t saves = 0;
  std::uintmax_t written = 0;
  PassageFingerprintCollector::Checkpoint checkpoint;
  if (state.range(0)) {
    checkpoint = [&](const PassageFingerprintCollection& partial) {
      checkpoints.save(partial, "fingerprints");
      ++saves;
      for (const auto& entry : fs::directory_iterator(checkpoints.directory())) written += entry.file_size();
    };
  }
  SteadyVoice extractor;
  for (auto _ : state) {
    benchmark::DoNotOptimize(PassageFingerprintCollector::collect(transcript, store, extractor, std::nullopt, Date(),
                                                                  {}, std::nullopt, checkpoint, {}));
  }
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["saves"] = static_cast<double>(saves) / iterations;
  state.counters["written"] = static_cast<double>(written) / iterations;
  if (state.range(0)) {
    std::uintmax_t bytes = 0;
    for (const auto& entry : fs::directory_iterator(checkpoints.directory())) bytes += entry.file_size();
    state.counters["bytes"] = static_cast<double>(bytes);
  }
}
BENCHMARK(collectTheFingerprintsOfATwoHourRun)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessaryn

BENCHMARK_MAIN();
