#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "tessaryn/foundation/core/cancelled.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/library/audio/wav_info.hpp"
#include "tessaryn/library/speakers/profiles/speaker_sample_extractor.hpp"

namespace tessaryn::testing {

/// A synthetic voice: a fundamental and its first harmonic at half strength.
struct ToneVoice {
  double fundamental = 200;
};

/// A stretch of a recording in which one voice speaks.
struct ToneSpan {
  double start = 0;
  double end = 0;
  ToneVoice voice;
};

/// The samples of a 16 kHz mono recording of `seconds`, silent but for the spans.
inline std::vector<std::int16_t> toneRecording(double seconds, const std::vector<ToneSpan>& spans) {
  constexpr double rate = 16000;
  std::vector<double> mixed(static_cast<std::size_t>(std::llround(seconds * rate)), 0.0);
  for (const auto& span : spans) {
    const auto first = static_cast<std::size_t>(std::llround(span.start * rate));
    const auto last = std::min(mixed.size(), static_cast<std::size_t>(std::llround(span.end * rate)));
    for (std::size_t i = first; i < last; ++i) {
      const double t = static_cast<double>(i) / rate;
      const double phase = 2 * std::numbers::pi * span.voice.fundamental * t;
      mixed[i] += 0.3 * std::sin(phase) + 0.15 * std::sin(2 * phase);
    }
  }
  std::vector<std::int16_t> samples;
  for (const double value : mixed) samples.push_back(static_cast<std::int16_t>(std::clamp(value, -1.0, 1.0) * 32767));
  return samples;
}

/// A sample extractor that really listens: it reads the range from a 16 kHz mono 16-bit WAV file,
/// counts 20 ms frames above a level as speech, and makes its embedding from the energy at a bank of
/// frequencies (100 to 1000 Hz in steps of 25 Hz) over the speech. The voices it tells apart are
/// those of `toneRecording`: each speech frame is given to the strongest frequency of the bank, and
/// every frequency that leads a tenth of the frames or more counts as a speaker (a harmonic leads
/// none). Ranges outside the file are refused as the real extractor would.
class ToneSampleExtractor final : public SpeakerSampleExtractor {
 public:
  std::optional<std::vector<float>> embedding(const std::filesystem::path& audio, double start, double end,
                                              std::stop_token stop) override {
    return analyze(audio, start, end, std::move(stop)).vector;
  }

  SpeakerSampleAnalysis analyze(const std::filesystem::path& audio, double start, double end,
                                std::stop_token stop) override {
    ++calls;
    throwIfCancelled(stop);
    const std::vector<double> samples = readRange(audio, start, end);
    std::vector<double> speech;
    std::vector<std::size_t> leaders;
    for (std::size_t frame = 0; frame + frameLength <= samples.size(); frame += frameLength) {
      const auto first = samples.begin() + static_cast<std::ptrdiff_t>(frame);
      const std::vector<double> piece(first, first + frameLength);
      if (rootMeanSquare(piece) < speechLevel) continue;
      speech.insert(speech.end(), piece.begin(), piece.end());
      leaders.push_back(strongestBin(piece));
    }
    SpeakerSampleAnalysis analysis;
    analysis.speechSeconds = static_cast<double>(speech.size()) / rate;
    analysis.speakerCount = speakersAmong(leaders);
    if (!speech.empty()) analysis.vector = bankEnergies(speech);
    return analysis;
  }

  int calls = 0;

 private:
  static constexpr double rate = 16000;
  static constexpr std::size_t frameLength = 320;
  static constexpr double speechLevel = 0.02;
  static constexpr double lowestFrequency = 100;
  static constexpr double frequencyStep = 25;
  static constexpr std::size_t bankSize = 37;

  static std::vector<double> readRange(const std::filesystem::path& audio, double start, double end) {
    const WAVInfo::Layout layout = WAVInfo::readLayout(audio);
    if (layout.info.sampleRate != 16000 || layout.info.channels != 1 || layout.info.bitsPerSample != 16 ||
        !(start >= 0) || !(end > start) || end > layout.info.duration + 0.001) {
      throw TessarynError::invalidAudio("The test extractor was asked for audio outside the file.");
    }
    const auto first = std::llround(start * rate);
    const auto last = std::min<std::int64_t>(layout.info.frameCount, std::llround(end * rate));
    std::ifstream file(audio, std::ios::binary);
    file.seekg(layout.dataOffset + first * 2);
    std::vector<double> samples;
    for (auto i = first; i < last; ++i) {
      char bytes[2];
      file.read(bytes, 2);
      const auto value = static_cast<std::int16_t>(
          static_cast<std::uint8_t>(bytes[0]) | (static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[1])) << 8));
      samples.push_back(value / 32768.0);
    }
    return samples;
  }

  static double rootMeanSquare(const std::vector<double>& samples) {
    double sum = 0;
    for (const double s : samples) sum += s * s;
    return samples.empty() ? 0 : std::sqrt(sum / static_cast<double>(samples.size()));
  }

  /// The energy at one frequency (Goertzel).
  static double energyAt(const std::vector<double>& samples, double frequency) {
    const double coefficient = 2 * std::cos(2 * std::numbers::pi * frequency / rate);
    double previous = 0;
    double beforePrevious = 0;
    for (const double sample : samples) {
      const double current = sample + coefficient * previous - beforePrevious;
      beforePrevious = previous;
      previous = current;
    }
    return previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
  }

  static std::vector<float> bankEnergies(const std::vector<double>& samples) {
    std::vector<float> energies;
    for (std::size_t bin = 0; bin < bankSize; ++bin) {
      energies.push_back(
          static_cast<float>(std::sqrt(std::max(0.0, energyAt(samples, lowestFrequency + frequencyStep * bin)))));
    }
    return energies;
  }

  static std::size_t strongestBin(const std::vector<double>& frame) {
    const auto energies = bankEnergies(frame);
    return static_cast<std::size_t>(std::ranges::max_element(energies) - energies.begin());
  }

  static std::int64_t speakersAmong(const std::vector<std::size_t>& leaders) {
    std::int64_t speakers = 0;
    for (const std::size_t bin : std::set<std::size_t>(leaders.begin(), leaders.end())) {
      const auto frames = std::ranges::count(leaders, bin);
      if (10 * frames >= static_cast<std::ptrdiff_t>(leaders.size())) ++speakers;
    }
    return speakers;
  }
};

}  // namespace tessaryn::testing
