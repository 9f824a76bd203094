#include "tessaryn/library/recording/processing_progress.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include "support/present.hpp"

#include <cerrno>
#include <filesystem>
#include <string>

#include "support/disk/failing_disk.hpp"
#include "support/temporary_folder.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/library/model/transcription_progress.hpp"

namespace tessaryn {
namespace {

namespace fs = std::filesystem;
using testing::readFixtureFile;
using testing::writeFixtureFile;

/// A value with the two forms that the plain coding writes differently: a date and bytes.
struct Stamp {
  Date at;
  Bytes payload;
  std::string path;
};
BOOST_DESCRIBE_STRUCT(Stamp, (), (at, payload, path))

class ProcessingProgressTest : public ::testing::Test {
 protected:
  testing::TemporaryFolder folder{"progress"};
  ProcessingProgress store{folder.path(), "identity-1"};

  static TranscriptionProgress finished() {
    return TranscriptionProgress{{EngineSegment{0, 1.5, "hello", 0.9, std::nullopt}}, 60, true};
  }
};

TEST_F(ProcessingProgressTest, NamesFilesByTheHexadecimalOfTheirKey) {
  EXPECT_EQ(store.directory(), folder / "processing-progress");
  EXPECT_EQ(store.fileOf("speakers").filename(), "737065616b657273.json");
  EXPECT_EQ(store.fileOf("speech-microphone").filename(), "7370656563682d6d6963726f70686f6e65.json");
  EXPECT_EQ(store.fileOf("speech-systemAudio").filename(), "7370656563682d73797374656d417564696f.json");
  EXPECT_NE(store.fileOf("Speakers"), store.fileOf("speakers"));
  EXPECT_EQ(store.fileOf("").filename(), ".json");
  EXPECT_EQ(hexByteStrings(std::string_view("\x00\xff"
                                            "a",
                                            3)),
            (std::vector<std::string>{"00", "ff", "61"}));
  EXPECT_FALSE(fs::exists(store.directory()));
}

TEST_F(ProcessingProgressTest, GivesBackWhatASameIdentitySaved) {
  EXPECT_EQ(store.load<TranscriptionProgress>("speech-microphone"), std::nullopt);
  store.save(TranscriptionProgress{{}, 10, false}, "speech-microphone");
  store.save(finished(), "speech-microphone");
  EXPECT_EQ(ProcessingProgress(folder.path(), "identity-1").load<TranscriptionProgress>("speech-microphone"),
            finished());
  EXPECT_EQ(fs::directory_iterator(store.directory())->path(), store.fileOf("speech-microphone"));

  struct stat status{};
  ASSERT_EQ(::stat(store.fileOf("speech-microphone").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600);
  ASSERT_EQ(::stat(store.directory().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700);
}

TEST_F(ProcessingProgressTest, WritesThePlainForm) {
  const Stamp stamp{Date::fromSecondsSinceReference(12.5), Bytes("\x01\x02"), "a/b"};
  store.save(stamp, "stamp");
  EXPECT_EQ(readFixtureFile(store.fileOf("stamp")),
            R"({"identity":"aWRlbnRpdHktMQ==","value":{"at":12.5,"path":"a\/b","payload":"AQI="},"version":1})");
  const std::optional<Stamp> read = store.load<Stamp>("stamp");
  ASSERT_TRUE(read);
  EXPECT_EQ(testing::present(read).at, stamp.at);
  EXPECT_EQ(testing::present(read).payload, stamp.payload);
}

TEST_F(ProcessingProgressTest, HidesWhatItCannotVouchFor) {
  store.save(finished(), "speech-microphone");
  const fs::path file = store.fileOf("speech-microphone");
  const std::string saved = readFixtureFile(file);
  EXPECT_EQ(ProcessingProgress(folder.path(), "identity-2").load<TranscriptionProgress>("speech-microphone"),
            std::nullopt);
  EXPECT_EQ(store.load<Stamp>("speech-microphone"), std::nullopt) << "saved for another type";

  const std::vector<std::string> foreign{
      R"({"identity":"aWRlbnRpdHktMQ==","value":{"segments":[],"processedThrough":1,"complete":true},"version":2})",
      R"({"identity":"aWRlbnRpdHktMQ==","value":{"segments":[],"complete":true},"version":1})",
      "{not json",
  };
  for (const std::string& text : foreign) {
    SCOPED_TRACE(text);
    writeFixtureFile(file, text);
    EXPECT_EQ(store.load<TranscriptionProgress>("speech-microphone"), std::nullopt);
    EXPECT_EQ(readFixtureFile(file), text) << "a rejected file stays";
  }
  writeFixtureFile(file, saved);
  EXPECT_EQ(store.load<TranscriptionProgress>("speech-microphone"), finished());
}

TEST_F(ProcessingProgressTest, RefusesWhatCannotBeWritten) {
  TranscriptionProgress bad = finished();
  bad.processedThrough = std::numeric_limits<double>::infinity();
  EXPECT_ANY_THROW(store.save(bad, "speech-microphone"));
  EXPECT_FALSE(fs::exists(store.fileOf("speech-microphone")));

  writeFixtureFile(folder / "blocked" / "processing-progress", "a file in the way");
  EXPECT_THROW(ProcessingProgress(folder / "blocked", "x").save(finished(), "speakers"), std::system_error);
}

TEST_F(ProcessingProgressTest, RemovesEverythingOnce) {
  store.removeAll();
  store.save(finished(), "speakers");
  store.save(finished(), "fingerprints");
  store.removeAll();
  EXPECT_FALSE(fs::exists(store.directory()));
  EXPECT_TRUE(fs::exists(folder.path()));

  // Checkpoints that cannot be looked for are not reported gone.
  store.save(finished(), "speakers");
  testing::FailingDisk disk(folder.path());
  disk.makeUnreadable(store.directory(), EIO);
  EXPECT_THROW(store.removeAll(), fs::filesystem_error);
  disk.disarm();
  EXPECT_TRUE(fs::exists(store.fileOf("speakers")));
}

TEST(AudioIdentityTest, ChangesWithTheFileNotWithItsName) {
  testing::TemporaryFolder folder{"audio-identity"};
  const fs::path file = folder / "mic.wav";
  writeFixtureFile(file, "RIFF....");
  const auto first = ProcessingProgress::AudioIdentity::of(file);
  EXPECT_EQ(first.name, "mic.wav");
  EXPECT_EQ(first.size, 8U);
  EXPECT_EQ(ProcessingProgress::AudioIdentity::of(file), first);

  // A copy of the same size and time put in its place is another file.
  const fs::path copy = folder / "copy.wav";
  fs::copy_file(file, copy);
  fs::last_write_time(copy, fs::last_write_time(file));
  fs::rename(copy, file);
  const auto replaced = ProcessingProgress::AudioIdentity::of(file);
  EXPECT_EQ(replaced.size, first.size);
  EXPECT_NE(replaced.inode, first.inode);

  EXPECT_THROW(ProcessingProgress::AudioIdentity::of(folder / "gone.wav"), std::system_error);
}

TEST(ProcessingIdentityTest, EncodesTheSameInputsToTheSameBytes) {
  ProcessingProgress::Identity identity;
  identity.configuration = Bytes("model=large");
  identity.engine = "fake";
  identity.options.language = "en";
  const std::string bytes = identity.encoded();
  EXPECT_EQ(ProcessingProgress::Identity(identity).encoded(), bytes);
  EXPECT_EQ(bytes.find('\n'), std::string::npos);
  for (const auto& change : std::vector<std::function<void(ProcessingProgress::Identity&)>>{
           [](auto& changed) { changed.transcript.title = "renamed"; },
           [](auto& changed) { changed.configuration = Bytes("model=small"); },
           [](auto& changed) { changed.engine = "other"; },
           [](auto& changed) { changed.options.vocabularyHints = {"Tessaryn"}; },
           [](auto& changed) { changed.audio.push_back({"mic.wav", 1, {}, 2}); },
       }) {
    ProcessingProgress::Identity changed = identity;
    change(changed);
    EXPECT_NE(changed.encoded(), bytes);
  }
}

}  // namespace
}  // namespace tessaryn
