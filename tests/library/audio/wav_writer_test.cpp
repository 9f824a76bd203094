#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <limits>
#include <stop_token>
#include <string>
#include <vector>

#include "support/disk/failing_disk.hpp"
#include "support/temporary_folder.hpp"
#include "support/wav_fixture.hpp"
#include "tessaryn/foundation/core/cancelled.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/library/audio/wav_info.hpp"

namespace tessaryn {
namespace {

using namespace std::string_literals;
using testing::pcm16;
using testing::rampSamples;
using testing::readFixtureFile;
using testing::speechWAV;
using testing::TemporaryFolder;
using testing::WAVFixture;
using testing::writeFixtureFile;

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// The header of a 16 kHz mono 16-bit file, spelt out byte by byte.
std::string expectedHeader(std::uint32_t audioBytes) {
  const auto le32 = [](std::uint32_t value) {
    return std::string{static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF),
                       static_cast<char>((value >> 16) & 0xFF), static_cast<char>(value >> 24)};
  };
  return "RIFF" + le32(audioBytes + 36) + "WAVEfmt " + "\x10\0\0\0\x01\0\x01\0"s + "\x80\x3E\0\0"s + "\x00\x7D\0\0"s +
         "\x02\0\x10\0"s + "data" + le32(audioBytes);
}

mode_t permissionsOf(const std::filesystem::path& file) {
  struct stat status{};
  EXPECT_EQ(::stat(file.c_str(), &status), 0);
  return status.st_mode & 07777;
}

template <typename Operation>
std::string invalidAudioMessageOf(Operation operation) {
  try {
    operation();
  } catch (const TessarynError& error) {
    EXPECT_EQ(error.kind(), TessarynError::Kind::invalidAudio);
    return error.message();
  }
  return "(accepted)";
}

// Ten seconds of a ramp behind a header with an extra chunk, so that offsets into the data show.
struct Recording {
  TemporaryFolder folder;
  std::vector<std::int16_t> samples = rampSamples(160000);
  std::filesystem::path file = folder / "mic.wav";

  Recording() { writeFixtureFile(file, WAVFixture().format().chunk("LIST", "odd").data(pcm16(samples)).bytes()); }

  std::string samplesBetween(std::size_t first, std::size_t end) const {
    return pcm16(
        {samples.begin() + static_cast<std::ptrdiff_t>(first), samples.begin() + static_cast<std::ptrdiff_t>(end)});
  }
};

TEST(WAVVoiceClip, CopiesTheRoundedRangeBehindAFortyFourByteHeader) {
  Recording recording;
  const auto clip = recording.folder / "clip.wav";

  WAVInfo::writeVoiceClip(recording.file, clip, 1.0, 9.0);
  EXPECT_EQ(readFixtureFile(clip), expectedHeader(256000) + recording.samplesBetween(16000, 144000));
  EXPECT_EQ(permissionsOf(clip), 0600);

  // Each end goes to the nearest sample.
  WAVInfo::writeVoiceClip(recording.file, clip, 2.0 + 0.3 / 16000, 2.5 + 0.7 / 16000);
  EXPECT_EQ(readFixtureFile(clip), expectedHeader(16002) + recording.samplesBetween(32000, 40001));

  // An end up to a millisecond past the audio is cut at its last frame.
  WAVInfo::writeVoiceClip(recording.file, clip, 9.5, 10.0009);
  EXPECT_EQ(readFixtureFile(clip), expectedHeader(16000) + recording.samplesBetween(152000, 160000));
}

TEST(WAVVoiceClip, RefusesRangesItCannotCutAndWritesNothing) {
  Recording recording;
  writeFixtureFile(recording.folder / "stereo.wav",
                   WAVFixture().format({.channels = 2}).data(pcm16(recording.samples)).bytes());
  writeFixtureFile(recording.folder / "8k.wav",
                   WAVFixture().format({.sampleRate = 8000}).data(pcm16(recording.samples)).bytes());
  struct Case {
    const char* source;
    double start;
    double end;
    const char* message;
  };
  const char* range = "Voice clips require a valid range of 16 kHz mono PCM audio.";
  const std::vector<Case> cases = {
      {"mic.wav", 1.0, 9.0001, range},
      {"mic.wav", -0.001, 1.0, range},
      {"mic.wav", 2.0, 2.0, range},
      {"mic.wav", 3.0, 2.0, range},
      {"mic.wav", notANumber, 1.0, range},
      {"mic.wav", 0.0, infinity, range},
      {"mic.wav", 9.0, 10.0011, range},
      {"stereo.wav", 0.0, 1.0, range},
      {"8k.wav", 0.0, 1.0, range},
      {"mic.wav", 10.0, 10.001, "Empty voice clip."},
      {"mic.wav", 10.0 - 0.4 / 16000, 10.0005, "Empty voice clip."},
  };
  for (const Case& each : cases) {
    const auto clip = recording.folder / "clip.wav";
    EXPECT_EQ(invalidAudioMessageOf(
                  [&] { WAVInfo::writeVoiceClip(recording.folder / each.source, clip, each.start, each.end); }),
              each.message)
        << each.source << " " << each.start << " to " << each.end;
    EXPECT_FALSE(std::filesystem::exists(clip));
  }
}

TEST(WAVTail, CopiesFromTheStartRoundedDownToTheEnd) {
  Recording recording;
  const auto tail = recording.folder / "tail.wav";

  EXPECT_EQ(WAVInfo::writeTail(recording.file, tail, 2.5 + 0.9 / 16000), 2.5);
  EXPECT_EQ(readFixtureFile(tail), expectedHeader(240000) + recording.samplesBetween(40000, 160000));
  EXPECT_EQ(permissionsOf(tail), 0600);

  EXPECT_EQ(WAVInfo::writeTail(recording.file, tail, 0.0), 0.0);
  EXPECT_EQ(readFixtureFile(tail), expectedHeader(320000) + recording.samplesBetween(0, 160000));

  EXPECT_EQ(WAVInfo::writeTail(recording.file, tail, 10.0 - 1e-9), 159999.0 / 16000);
  EXPECT_EQ(readFixtureFile(tail), expectedHeader(2) + recording.samplesBetween(159999, 160000));
}

TEST(WAVTail, RefusesStartsOutsideTheAudioAndOtherFormats) {
  Recording recording;
  writeFixtureFile(recording.folder / "stereo.wav",
                   WAVFixture().format({.channels = 2}).data(pcm16(recording.samples)).bytes());
  writeFixtureFile(recording.folder / "8-bit.wav",
                   WAVFixture().format({.bitsPerSample = 8}).data(pcm16(recording.samples)).bytes());
  struct Case {
    const char* source;
    double start;
  };
  for (const Case& each :
       {Case{"mic.wav", 10.0}, Case{"mic.wav", 11.0}, Case{"mic.wav", -0.5}, Case{"mic.wav", infinity},
        Case{"mic.wav", notANumber}, Case{"stereo.wav", 0.0}, Case{"8-bit.wav", 0.0}}) {
    const auto tail = recording.folder / "tail.wav";
    EXPECT_EQ(invalidAudioMessageOf([&] { WAVInfo::writeTail(recording.folder / each.source, tail, each.start); }),
              "Cannot resume this audio range.")
        << each.source << " from " << each.start;
    EXPECT_FALSE(std::filesystem::exists(tail));
  }
}

TEST(WAVTail, NeverWritesOverItsSource) {
  Recording recording;
  const std::string original = readFixtureFile(recording.file);
  std::filesystem::create_directory(recording.folder / "sub");
  std::filesystem::create_directory_symlink(recording.folder.path(), recording.folder / "linked");
  std::filesystem::create_hard_link(recording.file, recording.folder / "hard.wav");
  std::filesystem::create_symlink("mic.wav", recording.folder / "soft.wav");

  for (const auto& destination :
       {recording.file, recording.folder / "./mic.wav", recording.folder / "sub/../mic.wav",
        recording.folder / "linked/mic.wav", recording.folder / "hard.wav", recording.folder / "soft.wav"}) {
    EXPECT_EQ(invalidAudioMessageOf([&] { WAVInfo::writeTail(recording.file, destination, 1.0); }),
              "Cannot resume this audio range.")
        << destination;
    EXPECT_EQ(readFixtureFile(recording.file), original) << destination;
  }
  // A destination that cannot be looked at may be the source under another name.
  for (const auto& destination : {recording.folder / "soft.wav"}) {
    testing::FailingDisk disk(recording.folder.path());
    disk.makeUnreadable(destination, EIO);
    EXPECT_THROW(WAVInfo::writeTail(recording.file, destination, 1.0), std::filesystem::filesystem_error)
        << destination;
    disk.disarm();
    EXPECT_EQ(readFixtureFile(recording.file), original) << destination;
  }
}

TEST(WAVTail, RefusesATailTooLargeForItsHeader) {
  TemporaryFolder folder;
  const auto source = folder / "long.wav";
  // A sparse file: 4,294,967,260 bytes of silence, two more than a header can declare.
  writeFixtureFile(source, WAVFixture().format().data("", 0xFFFFFFFF).bytes());
  ASSERT_EQ(::truncate(source.c_str(), 44 + 4294967260LL), 0);
  EXPECT_EQ(invalidAudioMessageOf([&] { WAVInfo::writeTail(source, folder / "tail.wav", 0.0); }),
            "Audio is too large for a PCM WAV tail.");
  EXPECT_FALSE(std::filesystem::exists(folder / "tail.wav"));
}

TEST(WAVTail, StopsBeforeTheNextPieceWhenCancelled) {
  Recording recording;
  const auto tail = recording.folder / "tail.wav";
  std::stop_source stop;
  stop.request_stop();
  EXPECT_THROW(WAVInfo::writeTail(recording.file, tail, 1.0, stop.get_token()), Cancelled);
  EXPECT_EQ(readFixtureFile(tail), expectedHeader(288000)) << "the header stays, as the copy had begun";
}

}  // namespace
}  // namespace tessaryn
