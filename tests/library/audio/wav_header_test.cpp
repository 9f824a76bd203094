#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/temporary_folder.hpp"
#include "support/wav_fixture.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/library/audio/wav_info.hpp"

namespace tessaryn {
namespace {

using namespace std::string_literals;
using testing::pcm16;
using testing::rampSamples;
using testing::readFixtureFile;
using testing::TemporaryFolder;
using testing::WAVFixture;
using testing::WAVFormatFields;
using testing::writeFixtureFile;

std::string invalidAudioMessage(const std::filesystem::path& file) {
  try {
    WAVInfo::read(file);
  } catch (const TessarynError& error) {
    EXPECT_EQ(error.kind(), TessarynError::Kind::invalidAudio);
    return error.message();
  }
  return "(read)";
}

TEST(WAVInfoRead, TakesTheFormatFromFmtAndCountsOnlyWholeFrames) {
  struct Case {
    WAVFormatFields format;
    std::size_t audioBytes;
    WAVInfo expected;
  };
  const std::vector<Case> cases = {
      {{.channels = 1, .sampleRate = 16000, .bitsPerSample = 16}, 32000, {16000, 1, 16, 16000, 1.0, false}},
      {{.channels = 2, .sampleRate = 16000, .bitsPerSample = 16}, 10, {16000, 2, 16, 2, 2.0 / 16000, false}},
      // Odd audio ends in its pad byte, which the RIFF size counts: the pad byte is no audio.
      {{.channels = 2, .sampleRate = 8000, .bitsPerSample = 8}, 4001, {8000, 2, 8, 2000, 2000.0 / 8000, false}},
      {{.channels = 1, .sampleRate = 44100, .bitsPerSample = 24}, 132300, {44100, 1, 24, 44100, 1.0, false}},
      // Bytes per sample are the bits divided by eight, the remainder dropped: 12 bits count as one.
      {{.channels = 1, .sampleRate = 8000, .bitsPerSample = 12}, 800, {8000, 1, 12, 800, 0.1, false}},
      // The bytes per frame that the header declares are not read.
      {{.channels = 2, .sampleRate = 16000, .bitsPerSample = 16, .blockAlign = 2},
       20,
       {16000, 2, 16, 5, 5.0 / 16000, false}},
  };
  TemporaryFolder folder;
  for (const Case& each : cases) {
    writeFixtureFile(folder / "a.wav",
                     WAVFixture().format(each.format).data(std::string(each.audioBytes, 'x')).bytes());
    const WAVInfo::Layout layout = WAVInfo::readLayout(folder / "a.wav");
    EXPECT_EQ(layout.info, each.expected) << each.format.bitsPerSample << " bits, " << each.audioBytes << " bytes";
    EXPECT_EQ(layout.dataSizeOffset, 40);
    EXPECT_EQ(layout.dataOffset, 44);
    EXPECT_EQ(layout.fileLength, 44 + static_cast<std::int64_t>(each.audioBytes + each.audioBytes % 2));
  }
}

TEST(WAVInfoRead, FindsTheChunksWhereverTheyStand) {
  TemporaryFolder folder;
  const std::string audio = pcm16(rampSamples(800));

  // An odd chunk before the data is skipped with its pad byte.
  writeFixtureFile(folder / "odd.wav", WAVFixture().format().chunk("LIST", "abc").data(audio).bytes());
  const auto odd = WAVInfo::readLayout(folder / "odd.wav");
  EXPECT_EQ(odd.dataOffset, 44 + 8 + 4);
  EXPECT_EQ(odd.info.frameCount, 800);

  // The data may come before the format.
  writeFixtureFile(folder / "late-fmt.wav", WAVFixture().data(audio).format().bytes());
  const auto late = WAVInfo::readLayout(folder / "late-fmt.wav");
  EXPECT_EQ(late.dataOffset, 20);
  EXPECT_EQ(late.info, (WAVInfo{16000, 1, 16, 800, 0.05, false}));

  // A later fmt chunk replaces an earlier one.
  writeFixtureFile(folder / "two-fmt.wav", WAVFixture().format({.sampleRate = 8000}).data(audio).format().bytes());
  EXPECT_EQ(WAVInfo::read(folder / "two-fmt.wav").sampleRate, 8000) << "the walk ends at data once a rate is known";
  writeFixtureFile(folder / "fmt-fmt.wav",
                   WAVFixture().format({.sampleRate = 8000}).format({.sampleRate = 22050}).data(audio).bytes());
  EXPECT_EQ(WAVInfo::read(folder / "fmt-fmt.wav").sampleRate, 22050);
}

TEST(WAVInfoRead, BelievesTheDeclaredDataSizeOnlyWhenAWholeChunkFollowsIt) {
  struct Case {
    const char* name;
    std::string file;
    std::int64_t frames;
    bool unfinished;
  };
  const std::string audio = pcm16(rampSamples(100));
  const std::string formatContent = WAVFixture().format().bytes().substr(20, 16);
  const std::vector<Case> cases = {
      {"placeholder size", WAVFixture().format().data(audio, 0xFFFFFFFF).bytes(), 100, false},
      {"size past the end", WAVFixture().format().data(audio, 400).bytes(), 100, false},
      {"whole chunk after the data", WAVFixture().format().data(audio).chunk("LIST", "INFOabcd").bytes(), 100, false},
      {"size never written", WAVFixture().format().data("", 0).raw(audio).bytes(), 100, true},
      {"stale size", WAVFixture().format().data("", 40).raw(audio).bytes(), 100, true},
      // A finished writer's pad byte, counted in the RIFF size, is no audio; without that count a
      // lone pad byte is fewer bytes than a chunk header, and counts as audio never declared.
      {"odd data padded to the end", WAVFixture().format({.bitsPerSample = 8}).data("abc").bytes(), 3, false},
      {"odd data padded, the RIFF size short of the pad",
       WAVFixture().format({.bitsPerSample = 8}).data("abc").riffSize(4 + 24 + 8 + 3).bytes(), 4, true},
      {"odd data that runs on past its pad byte",
       WAVFixture().format({.bitsPerSample = 8}).data("abc").raw("de").riffSize(4 + 24 + 8 + 6).bytes(), 6, true},
      {"one byte after the declared end", WAVFixture().format().data(audio).raw("\x01").bytes(), 100, true},
      {"chunk after the data runs past the end", WAVFixture().format().data(audio).raw("LIST\x40\0\0\0"s).bytes(), 104,
       true},
      {"audio after the declared end", WAVFixture().format().data(audio.substr(0, 20)).raw(audio.substr(20)).bytes(),
       100, true},
      {"format after the data runs past the end", WAVFixture().data(audio).chunk("fmt ", formatContent, 4096).bytes(),
       100, false},
  };
  TemporaryFolder folder;
  for (const Case& each : cases) {
    writeFixtureFile(folder / "a.wav", each.file);
    const WAVInfo info = WAVInfo::read(folder / "a.wav");
    EXPECT_EQ(info.frameCount, each.frames) << each.name;
    EXPECT_EQ(info.recoveredUnfinishedRecording, each.unfinished) << each.name;
  }
}

TEST(WAVInfoRead, RefusesWhatIsNotIntegerPCMWithTheFileName) {
  struct Case {
    std::string file;
    const char* message;
  };
  const std::string audio = pcm16(rampSamples(10));
  const std::vector<Case> cases = {
      {"RIFF\x03\0\0\0WAV"s, "Not a RIFF/WAVE file: a.wav"},
      {"RIFX" + WAVFixture().format().data(audio).bytes().substr(4), "Not a RIFF/WAVE file: a.wav"},
      {"RIFF\x08\0\0\0WAVEfmt "s, "Missing fmt or data chunk in a.wav"},
      {WAVFixture().format({.declaredSize = 14}).data(audio).bytes(), "Truncated fmt chunk in a.wav"},
      {WAVFixture().raw("fmt ").raw("\x10\0\0\0\x01\0\x01\0"s).bytes(), "Truncated fmt chunk in a.wav"},
      {WAVFixture().format({.formatTag = 3, .bitsPerSample = 32}).data(audio).bytes(),
       "Expected PCM WAV audio in a.wav"},
      {WAVFixture().format({.formatTag = 0xFFFE}).data(audio).bytes(), "Expected PCM WAV audio in a.wav"},
      {WAVFixture().format().chunk("LIST", "abcd").bytes(), "Missing fmt or data chunk in a.wav"},
      {WAVFixture().data(audio).bytes(), "Missing fmt or data chunk in a.wav"},
      {WAVFixture().format({.sampleRate = 0}).data(audio).bytes(), "Missing fmt or data chunk in a.wav"},
      {WAVFixture().format({.bitsPerSample = 4}).data(audio).bytes(), "Missing fmt or data chunk in a.wav"},
      // Zero channels would make a frame of no bytes, whichever way the data size is settled.
      {WAVFixture().format({.channels = 0}).data(audio).bytes(), "Missing fmt or data chunk in a.wav"},
      {WAVFixture().format({.channels = 0}).data("", 0).raw(audio).bytes(), "Missing fmt or data chunk in a.wav"},
      {WAVFixture().data("", 0xFFFFFFFF).format({.channels = 0}).bytes(), "Missing fmt or data chunk in a.wav"},
  };
  TemporaryFolder folder;
  for (const Case& each : cases) {
    writeFixtureFile(folder / "a.wav", each.file);
    EXPECT_EQ(invalidAudioMessage(folder / "a.wav"), each.message);
  }
}

TEST(WAVInfoRead, PassesOnTheFileSystemsError) {
  TemporaryFolder folder;
  try {
    WAVInfo::read(folder / "missing.wav");
    FAIL() << "read a missing file";
  } catch (const std::filesystem::filesystem_error& error) {
    EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
    EXPECT_EQ(error.path1(), folder / "missing.wav");
  }
}

std::uint32_t sizeAt(const std::string& bytes, std::size_t offset) {
  std::uint32_t value = 0;
  for (std::size_t index = 4; index-- > 0;) value = (value << 8) | static_cast<unsigned char>(bytes[offset + index]);
  return value;
}

TEST(WAVInfoRepair, RewritesOnlyTheTwoSizesOfAnUnfinishedRecording) {
  TemporaryFolder folder;
  const auto file = folder / "mic.wav";
  // 101 audio bytes: the trailing half frame belongs to the data too.
  const std::string audio = pcm16(rampSamples(50)) + "\x7F";
  const std::string unfinished = WAVFixture().format().chunk("LIST", "abc").data("", 0).raw(audio).riffSize(0).bytes();
  writeFixtureFile(file, unfinished);
  const WAVInfo before = WAVInfo::read(file);
  ASSERT_TRUE(before.recoveredUnfinishedRecording);

  EXPECT_TRUE(WAVInfo::repairUnfinishedHeader(file));

  const std::string repaired = readFixtureFile(file);
  ASSERT_EQ(repaired.size(), unfinished.size());
  EXPECT_EQ(sizeAt(repaired, 4), repaired.size() - 8);
  EXPECT_EQ(sizeAt(repaired, 52), 101u);
  std::string restored = repaired;
  restored.replace(4, 4, unfinished, 4, 4);
  restored.replace(52, 4, unfinished, 52, 4);
  EXPECT_EQ(restored, unfinished) << "nothing but the two sizes changed";

  WAVInfo after = WAVInfo::read(file);
  EXPECT_FALSE(after.recoveredUnfinishedRecording);
  after.recoveredUnfinishedRecording = true;
  EXPECT_EQ(after, before);
  EXPECT_FALSE(WAVInfo::repairUnfinishedHeader(file));
}

// Odd data that ends in its pad byte keeps its data size, so that readers that trust the header get
// no sample more; a RIFF size short of the end is brought up to it, and the file then reads as
// finished. With its RIFF size already counting the pad byte, the file is finished and left alone.
TEST(WAVInfoRepair, OddDataEndingInItsPadByteGetsOnlyItsRiffSizeAndThenReadsAsFinished) {
  TemporaryFolder folder;
  const auto file = folder / "import.wav";
  const std::string padded = WAVFixture().format({.bitsPerSample = 8}).data("abc").bytes();
  writeFixtureFile(file, padded);
  EXPECT_FALSE(WAVInfo::repairUnfinishedHeader(file));
  EXPECT_EQ(readFixtureFile(file), padded);

  const std::string shortRiff = WAVFixture().format({.bitsPerSample = 8}).data("abc").riffSize(39).bytes();
  writeFixtureFile(file, shortRiff);
  ASSERT_TRUE(WAVInfo::read(file).recoveredUnfinishedRecording);
  EXPECT_TRUE(WAVInfo::repairUnfinishedHeader(file));
  EXPECT_EQ(readFixtureFile(file), padded) << "only the RIFF size changed, to count the pad byte";
  EXPECT_EQ(WAVInfo::read(file), (WAVInfo{16000, 1, 8, 3, 3.0 / 16000, false}));
  EXPECT_FALSE(WAVInfo::repairUnfinishedHeader(file));
}

// A recording past 4 GiB cannot state its sizes; both fields say the most they can hold.
TEST(WAVInfoRepair, SizesBeyondWhatTheHeaderHoldsAreWrittenAsItsLargest) {
  TemporaryFolder folder;
  const auto file = folder / "mic.wav";
  writeFixtureFile(file, WAVFixture().format().data("", 0).raw(pcm16(rampSamples(50))).bytes());
  std::filesystem::resize_file(file, (std::uintmax_t{1} << 32) + 4096);  // sparse: no disk is used
  ASSERT_TRUE(WAVInfo::repairUnfinishedHeader(file));
  std::string header(64, '\0');
  std::ifstream(file, std::ios::binary).read(header.data(), static_cast<std::streamsize>(header.size()));
  EXPECT_EQ(sizeAt(header, 4), 0xFFFFFFFFu);
  EXPECT_EQ(sizeAt(header, 40), 0xFFFFFFFFu);
}

TEST(WAVInfoRepair, LeavesFinishedAndBrokenFilesAlone) {
  TemporaryFolder folder;
  const auto file = folder / "mic.wav";
  const std::string finished = WAVFixture().format().data(pcm16(rampSamples(50)), 0xFFFFFFFF).riffSize(0).bytes();
  writeFixtureFile(file, finished);
  EXPECT_FALSE(WAVInfo::repairUnfinishedHeader(file));
  EXPECT_EQ(readFixtureFile(file), finished);

  // The format behind the data closes it, however far the format's own size reaches.
  const std::string formatContent = WAVFixture().format().bytes().substr(20, 16);
  const std::string lateFormat = WAVFixture().data(pcm16(rampSamples(8))).chunk("fmt ", formatContent, 4096).bytes();
  writeFixtureFile(file, lateFormat);
  EXPECT_FALSE(WAVInfo::repairUnfinishedHeader(file));
  EXPECT_EQ(readFixtureFile(file), lateFormat);

  const std::string floating = WAVFixture().format({.formatTag = 3}).data("", 0).raw("abcd").bytes();
  writeFixtureFile(file, floating);
  EXPECT_THROW(WAVInfo::repairUnfinishedHeader(file), TessarynError);
  EXPECT_EQ(readFixtureFile(file), floating);
}

TEST(WAVInfoRepair, TouchesOnlyARegularFileNamedDirectly) {
  TemporaryFolder folder;
  const std::string unfinished = WAVFixture().format().data("", 0).raw(pcm16(rampSamples(50))).bytes();
  writeFixtureFile(folder / "elsewhere.wav", unfinished);
  std::filesystem::create_symlink("elsewhere.wav", folder / "mic.wav");
  ASSERT_EQ(mkfifo((folder / "system.wav").c_str(), 0600), 0);

  const auto errorOf = [](const std::filesystem::path& file) -> std::error_code {
    try {
      WAVInfo::repairUnfinishedHeader(file);
    } catch (const std::filesystem::filesystem_error& error) {
      return error.code();
    }
    return {};
  };
  EXPECT_EQ(errorOf(folder / "mic.wav"), std::errc::too_many_symbolic_link_levels);
  EXPECT_EQ(errorOf(folder / "system.wav"), std::errc::invalid_argument) << "and it did not wait for a writer";
  EXPECT_EQ(errorOf(folder.path()), std::errc::is_a_directory);
  EXPECT_EQ(readFixtureFile(folder / "elsewhere.wav"), unfinished);
  EXPECT_TRUE(WAVInfo::read(folder / "mic.wav").recoveredUnfinishedRecording) << "reading follows the link";
}

}  // namespace
}  // namespace tessaryn
