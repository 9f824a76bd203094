// What checkpoints add to the processing of a two-hour recording: the identity, coded once per
// run, and the saves of both tracks' transcriptions and of the speaker stage, with their bytes.

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <filesystem>
#include <string>

#include "tessaryn/library/model/transcription_progress.hpp"
#include "tessaryn/library/recording/processing_progress.hpp"
#include "tessaryn/library/recording/speaker_labelling.hpp"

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

}  // namespace
}  // namespace tessaryn

BENCHMARK_MAIN();
