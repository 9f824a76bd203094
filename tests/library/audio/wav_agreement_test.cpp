// The headers, repairs and derived files agree with an independent reader and writer of WAV files,
// the sound toolkit in scripts/packages.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "sound_tool.hpp"
#include "support/temporary_folder.hpp"
#include "support/wav_fixture.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/library/audio/wav_info.hpp"

namespace tessaryn {
namespace {

using testing::readFixtureFile;
using testing::runTool;
using testing::TemporaryFolder;
using testing::toolHeaderOf;
using testing::writeFixtureFile;

// A tone written by the toolkit in plain integer PCM ("wavpcm" keeps it from the extensible form).
void synthesise(const std::filesystem::path& file, std::int64_t rate, int channels, int bits,
                const std::string& length) {
  const std::string encoding = bits == 8 ? "unsigned-integer" : "signed-integer";
  // The rate is given to the generator too, so that a length in samples counts samples of the file.
  runTool("sox", {"-D",
                  "-r",
                  std::to_string(rate),
                  "-n",
                  "-r",
                  std::to_string(rate),
                  "-c",
                  std::to_string(channels),
                  "-b",
                  std::to_string(bits),
                  "-e",
                  encoding,
                  "-t",
                  "wavpcm",
                  file,
                  "synth",
                  length,
                  "sine",
                  "440",
                  "vol",
                  "0.5"});
}

TEST(WAVAgreement, ReadsTheHeadersThatTheToolkitWrites) {
  struct Case {
    std::int64_t rate;
    int channels;
    int bits;
    const char* length;
  };
  // Odd 8-bit audio ends in the pad byte that the toolkit counts in the RIFF size: it is no audio.
  const std::vector<Case> cases = {
      {8000, 1, 8, "0.25"},   {8000, 1, 8, "1001s"},   {11025, 2, 8, "0.3"},   {16000, 1, 16, "0.5"},
      {16000, 2, 16, "777s"}, {22050, 1, 24, "0.2"},   {32000, 2, 24, "333s"}, {44100, 1, 32, "0.1"},
      {48000, 2, 32, "0.4"},  {48000, 1, 16, "4801s"}, {12000, 2, 24, "0.05"},
  };
  TemporaryFolder folder;
  for (const Case& each : cases) {
    const auto file = folder / "tone.wav";
    synthesise(file, each.rate, each.channels, each.bits, each.length);
    const auto expected = toolHeaderOf(file);
    const std::string label = std::to_string(each.rate) + " Hz, " + std::to_string(each.channels) + " channels, " +
                              std::to_string(each.bits) + " bits, " + each.length;
    const WAVInfo info = WAVInfo::read(file);
    EXPECT_EQ(info.sampleRate, expected.sampleRate) << label;
    EXPECT_EQ(info.channels, expected.channels) << label;
    EXPECT_EQ(info.bitsPerSample, expected.bitsPerSample) << label;
    EXPECT_EQ(info.frameCount, expected.sampleCount) << label;
    EXPECT_DOUBLE_EQ(info.duration, static_cast<double>(expected.sampleCount) / expected.sampleRate) << label;
    EXPECT_FALSE(info.recoveredUnfinishedRecording) << label;
  }
}

TEST(WAVAgreement, RefusesTheExtensibleFormThatTheToolkitWritesForWideSamples) {
  TemporaryFolder folder;
  const auto file = folder / "wide.wav";
  runTool("sox", {"-n", "-r", "48000", "-c", "2", "-b", "24", file, "synth", "0.1", "sine", "440"});
  try {
    WAVInfo::read(file);
    FAIL() << "read the extensible form";
  } catch (const TessarynError& error) {
    EXPECT_EQ(error.message(), "Expected PCM WAV audio in wide.wav");
  }
}

// What a capture leaves when it stops before its writer comes back to fill in the sizes.
void forgetSizes(const std::filesystem::path& file, std::int64_t dataSizeOffset) {
  std::string bytes = readFixtureFile(file);
  bytes.replace(4, 4, std::string(4, '\0'));
  bytes.replace(static_cast<std::size_t>(dataSizeOffset), 4, std::string(4, '\0'));
  writeFixtureFile(file, bytes);
}

TEST(WAVAgreement, ARepairedRecordingReadsToItsFullLength) {
  struct Case {
    std::int64_t rate;
    int channels;
    int bits;
  };
  TemporaryFolder folder;
  for (const Case& each : {Case{16000, 1, 16}, Case{48000, 2, 24}, Case{8000, 1, 8}}) {
    const auto file = folder / "mic.wav";
    // An even count: without sizes, a pad byte after odd 8-bit audio cannot be told from a sample.
    synthesise(file, each.rate, each.channels, each.bits, "12346s");
    const auto samples = testing::toolSamplesOf(file);
    forgetSizes(file, WAVInfo::readLayout(file).dataSizeOffset);
    ASSERT_EQ(toolHeaderOf(file).sampleCount, 0) << "the toolkit sees no audio in an unfinished file";

    ASSERT_TRUE(WAVInfo::repairUnfinishedHeader(file));
    EXPECT_EQ(toolHeaderOf(file).sampleCount, 12346) << each.bits << " bits";
    EXPECT_EQ(testing::toolSamplesOf(file), samples) << each.bits << " bits";
    EXPECT_EQ(WAVInfo::read(file).frameCount, 12346);
  }
}

TEST(WAVAgreement, AFinishedFileOfOddAudioKeepsTheHeaderItsWriterGaveIt) {
  TemporaryFolder folder;
  for (const char* length : {"1001s", "12345s"}) {
    const auto file = folder / "import.wav";
    synthesise(file, 8000, 1, 8, length);
    const std::string written = readFixtureFile(file);
    const auto samples = testing::toolSamplesOf(file);

    EXPECT_FALSE(WAVInfo::repairUnfinishedHeader(file)) << length;
    EXPECT_TRUE(readFixtureFile(file) == written) << length << ": the header was rewritten";
    EXPECT_EQ(testing::toolSamplesOf(file), samples) << length << ": the toolkit reads no sample more";
  }
}

// A recording made at 48 kHz in stereo 24-bit, brought to the speech format by the toolkit.
struct ResampledRecording {
  TemporaryFolder folder;
  std::filesystem::path original = folder / "original.wav";
  std::filesystem::path speech = folder / "speech.wav";

  ResampledRecording() {
    synthesise(original, 48000, 2, 24, "3");
    runTool("sox", {"-D", original, "-r", "16000", "-c", "1", "-b", "16", "-t", "wavpcm", speech});
  }

  // The original from `start` seconds, `length` of them when given, resampled by the toolkit on its own.
  std::vector<std::int16_t> resampledOriginal(const std::string& start, const std::string& length = "") const {
    // The cut is made at the original rate, before resampling, so the resampler starts afresh.
    std::vector<std::string> effects{"trim", start};
    if (!length.empty()) effects.push_back(length);
    effects.insert(effects.end(), {"rate", "16000", "channels", "1"});
    return testing::toolSamplesOf(original, effects);
  }
};

// Resampling a cut starts the resampler afresh, which rings for a few samples at either end; the
// rest must agree within a few steps of rounding.
void expectSameContent(const std::vector<std::int16_t>& written, const std::vector<std::int16_t>& reference) {
  constexpr std::size_t settling = 64;
  constexpr int tolerance = 2;
  ASSERT_EQ(written.size(), reference.size());
  ASSERT_GT(written.size(), 2 * settling);
  int largestDifference = 0;
  for (std::size_t index = settling; index + settling < written.size(); ++index) {
    largestDifference = std::max(largestDifference, std::abs(written[index] - reference[index]));
  }
  EXPECT_LE(largestDifference, tolerance);
}

TEST(WAVAgreement, ATailReadsBackAsTheRestOfTheRecording) {
  ResampledRecording recording;
  const auto tail = recording.folder / "tail.wav";
  ASSERT_EQ(WAVInfo::writeTail(recording.speech, tail, 1.25), 1.25);

  const auto header = toolHeaderOf(tail);
  EXPECT_EQ(header.sampleRate, 16000);
  EXPECT_EQ(header.channels, 1);
  EXPECT_EQ(header.bitsPerSample, 16);
  EXPECT_EQ(header.sampleCount, 28000);
  const auto samples = testing::toolSamplesOf(tail);
  EXPECT_EQ(samples, testing::toolSamplesOf(recording.speech, {"trim", "20000s"}));
  expectSameContent(samples, recording.resampledOriginal("1.25"));
}

TEST(WAVAgreement, AVoiceClipReadsBackAsItsStretchOfTheRecording) {
  ResampledRecording recording;
  const auto clip = recording.folder / "clip.wav";
  WAVInfo::writeVoiceClip(recording.speech, clip, 0.5, 2.25);

  const auto header = toolHeaderOf(clip);
  EXPECT_EQ(header.sampleRate, 16000);
  EXPECT_EQ(header.channels, 1);
  EXPECT_EQ(header.bitsPerSample, 16);
  EXPECT_EQ(header.sampleCount, 28000);
  const auto samples = testing::toolSamplesOf(clip);
  EXPECT_EQ(samples, testing::toolSamplesOf(recording.speech, {"trim", "8000s", "28000s"}));
  expectSameContent(samples, recording.resampledOriginal("0.5", "1.75"));
}

}  // namespace
}  // namespace tessaryn
