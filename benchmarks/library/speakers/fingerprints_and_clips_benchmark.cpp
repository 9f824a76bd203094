#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tessaryn/library/speakers/fingerprints/passage_fingerprint_collector.hpp"
#include "tessaryn/library/speakers/review/voice_snippet_review.hpp"
#include "tessaryn/library/store/json_file_store.hpp"

namespace tessaryn {
namespace {

using Clock = std::chrono::steady_clock;

// Passages start every 9 s on their track's clock and last 3 to 8 s; every 50th runs on for 20 s
// over the next one, and every 7th is the user's own, on the microphone.
constexpr double passageSpacing = 9.0;
constexpr std::size_t voiceCount = 6;
constexpr std::size_t dimensions = 256;

bool isOwnPassage(std::size_t k) { return k % 7 == 0; }

double lengthOf(std::size_t k) { return k % 50 == 0 ? 20.0 : 3.0 + static_cast<double>(k % 6); }

/// A scratch folder of this benchmark, removed at the end.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tessaryn-speakers-bench-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~ScratchFolder() { std::filesystem::remove_all(path_); }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

void putLittleEndian(std::string& bytes, std::uint32_t value, int width) {
  for (int i = 0; i < width; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

/// A 16 kHz mono 16-bit WAV file of `seconds` of silence, sparse on disk: only its header is written.
void writeSilentRecording(const std::filesystem::path& file, double seconds) {
  const auto dataBytes = static_cast<std::uint32_t>(seconds * 16000) * 2;
  std::string header = "RIFF";
  putLittleEndian(header, 36 + dataBytes, 4);
  header += "WAVEfmt ";
  putLittleEndian(header, 16, 4);
  putLittleEndian(header, 1, 2);
  putLittleEndian(header, 1, 2);
  putLittleEndian(header, 16000, 4);
  putLittleEndian(header, 32000, 4);
  putLittleEndian(header, 2, 2);
  putLittleEndian(header, 16, 2);
  header += "data";
  putLittleEndian(header, dataBytes, 4);
  std::ofstream(file, std::ios::binary) << header;
  std::filesystem::resize_file(file, header.size() + dataBytes);
}

/// Six voices, each a fixed direction, with a little of the window's own in it; every window of a
/// passage is clean. Answers at once: what is measured is the work around the analyses.
class SyntheticVoices final : public SpeakerSampleExtractor {
 public:
  SyntheticVoices() {
    for (std::size_t voice = 0; voice < voiceCount; ++voice) {
      for (std::size_t d = 0; d < dimensions; ++d)
        voices_[voice][d] = std::sin(static_cast<float>((voice + 1) * (d + 3)));
    }
  }

  std::optional<std::vector<float>> embedding(const std::filesystem::path&, double start, double,
                                              std::stop_token) override {
    const auto k = static_cast<std::size_t>(start / passageSpacing);
    const auto& base = voices_[isOwnPassage(k) ? voiceCount - 1 : k % (voiceCount - 1)];
    std::vector<float> vector(base.begin(), base.end());
    vector[k % dimensions] += 0.3f;
    return vector;
  }

 private:
  std::array<std::array<float, dimensions>, voiceCount> voices_{};
};

/// A finished recording of `count` passages with both tracks' audio in its session folder.
Transcript recordingOf(std::size_t count, JSONFileStore& store) {
  Transcript transcript;
  transcript.id = Uuid::random();
  transcript.title = "Benchmark";
  transcript.endedAt = transcript.startedAt + static_cast<double>(count) * passageSpacing;
  transcript.tracks = {TrackInfo{TrackKind::microphone, "mic.wav", 0, 0},
                       TrackInfo{TrackKind::systemAudio, "system.wav", 0, 0}};
  for (std::size_t k = 0; k < count; ++k) {
    Segment passage;
    passage.start = static_cast<double>(k) * passageSpacing;
    passage.end = passage.start + lengthOf(k);
    passage.text = "Passage " + std::to_string(k);
    passage.speaker = isOwnPassage(k) ? Speaker{speaker::Me{}} : Speaker{speaker::Anonymous{std::to_string(k % 5 + 1)}};
    transcript.segments.push_back(std::move(passage));
  }
  const auto folder = store.sessionDirectory(transcript.id);
  const double seconds = static_cast<double>(count) * passageSpacing + 30;
  writeSilentRecording(folder / "mic.wav", seconds);
  writeSilentRecording(folder / "system.wav", seconds);
  return transcript;
}

/// One recording of each size, fingerprinted, ready for either stage.
struct Scene {
  ScratchFolder scratch;
  JSONFileStore store{scratch.path()};
  SyntheticVoices voices;
  VoiceSnippetReview review{store};
  Transcript small = recordingOf(2000, store);
  Transcript large = recordingOf(8000, store);

  Scene() {
    small.passageFingerprints = collect(small);
    large.passageFingerprints = collect(large);
  }

  PassageFingerprintCollection collect(const Transcript& transcript) {
    return PassageFingerprintCollector::collect(transcript, store, voices, std::nullopt, Date(), {}, std::nullopt, {},
                                                {});
  }

  std::size_t chooseClips(const Transcript& transcript) {
    const auto made = review.extractSnippets(transcript, voices, std::nullopt, false, std::nullopt, {});
    review.deleteClipFiles(made, transcript.id);
    return made.size();
  }

  const Transcript& ofSize(std::int64_t count) const { return count == 2000 ? small : large; }
};

Scene& scene() {
  static Scene shared;
  return shared;
}

double secondsOf(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

// The fastest of the runs: the machine is shared, and other work only ever adds time.
struct Fastest {
  Clock::duration time = Clock::duration::max();
  void take(Clock::duration run) { time = std::min(time, run); }
};

void collectFingerprints(benchmark::State& state) {
  const Transcript& transcript = scene().ofSize(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(scene().collect(transcript));
  state.counters["passages"] = static_cast<double>(transcript.segments.size());
}
BENCHMARK(collectFingerprints)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

void chooseClips(benchmark::State& state) {
  const Transcript& transcript = scene().ofSize(state.range(0));
  for (auto _ : state) state.counters["clips"] = static_cast<double>(scene().chooseClips(transcript));
}
BENCHMARK(chooseClips)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

/// Four times the passages take at most five times as long, for each stage and for both together.
template <class Stage>
void fourTimesThePassages(benchmark::State& state, Stage stage) {
  Fastest smallTime;
  Fastest largeTime;
  for (auto _ : state) {
    const auto start = Clock::now();
    stage(scene().small);
    const auto middle = Clock::now();
    stage(scene().large);
    largeTime.take(Clock::now() - middle);
    smallTime.take(middle - start);
  }
  state.counters["ratio"] = secondsOf(largeTime.time) / secondsOf(smallTime.time);
  state.counters["target"] = 5;
  state.counters["direction"] = -1;
}

void fourTimesThePassagesToFingerprint(benchmark::State& state) {
  fourTimesThePassages(state,
                       [](const Transcript& transcript) { benchmark::DoNotOptimize(scene().collect(transcript)); });
}
BENCHMARK(fourTimesThePassagesToFingerprint)->Unit(benchmark::kMillisecond)->Iterations(5);

void fourTimesThePassagesToChooseClips(benchmark::State& state) {
  fourTimesThePassages(state,
                       [](const Transcript& transcript) { benchmark::DoNotOptimize(scene().chooseClips(transcript)); });
}
BENCHMARK(fourTimesThePassagesToChooseClips)->Unit(benchmark::kMillisecond)->Iterations(5);

void fourTimesThePassagesBothStages(benchmark::State& state) {
  fourTimesThePassages(state, [](const Transcript& transcript) {
    benchmark::DoNotOptimize(scene().collect(transcript));
    benchmark::DoNotOptimize(scene().chooseClips(transcript));
  });
}
BENCHMARK(fourTimesThePassagesBothStages)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace tessaryn

BENCHMARK_MAIN();
