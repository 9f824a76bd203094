#include "tessaryn/library/archive/raw_source_archive.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <random>

#include "support/temporary_folder.hpp"
#include "tessaryn/foundation/core/little_endian.hpp"
#include "tessaryn/foundation/lzfse/lzfse.hpp"
#include "tessaryn/foundation/os/file_descriptor.hpp"

namespace tessaryn {
namespace {

using testing::readFixtureFile;
using testing::TemporaryFolder;
using testing::writeFixtureFile;
namespace fs = std::filesystem;

constexpr std::string_view endMarker{"\0\0\0\0\0\0\0\0", 8};

std::string frameOf(std::string_view chunk, std::uint32_t rawLength) {
  const std::string compressed = lzfseEncode(chunk);
  std::string frame;
  appendLittleEndian32(frame, rawLength);
  appendLittleEndian32(frame, static_cast<std::uint32_t>(compressed.size()));
  return frame + compressed;
}

std::string frameOf(std::string_view chunk) { return frameOf(chunk, static_cast<std::uint32_t>(chunk.size())); }

std::string archiveOf(const std::vector<std::string>& chunks) {
  std::string archive(RawSourceArchive::header);
  for (const auto& chunk : chunks) archive += frameOf(chunk);
  return archive + std::string(endMarker);
}

std::string randomBytes(std::size_t count, unsigned seed) {
  std::mt19937 generator(seed);
  std::string bytes(count, '\0');
  for (char& byte : bytes) byte = static_cast<char>(generator());
  return bytes;
}

std::string repetitiveBytes(std::size_t count) {
  std::string bytes;
  while (bytes.size() < count) bytes += "one line of a chat history that repeats itself\n";
  bytes.resize(count);
  return bytes;
}

std::vector<std::string> chunksOf(const fs::path& archive) {
  std::vector<std::string> chunks;
  RawSourceArchive::readChunks(archive, [&](std::string_view chunk) { chunks.emplace_back(chunk); });
  return chunks;
}

bool failsVerification(const std::function<void()>& action) {
  try {
    action();
  } catch (const TessarynError& error) {
    return error.message() == RawSourceArchive::verificationFailedMessage;
  }
  return false;
}

void makeFrameFolder(const fs::path& folder, const std::vector<std::string>& frames) {
  fs::create_directories(folder);
  RawSourceArchive::writeFrameCount(static_cast<std::uint32_t>(frames.size()), folder);
  for (std::size_t index = 0; index < frames.size(); ++index) {
    writeFixtureFile(folder / fmt::format("{:04d}.frame", index), frames[index]);
  }
}

class RawSourceArchiveTest : public ::testing::Test {
 protected:
  TemporaryFolder folder{"archive"};
  fs::path source = folder / "chat" / "0D4C39A2-0B8E-4A55-9F3A-6B1F2A2C0E11.source";
};

TEST_F(RawSourceArchiveTest, SingleFileArchiveDecodesItsFramesInOrder) {
  writeFixtureFile(RawSourceArchive::archiveLocation(source), archiveOf({"first ", "second"}));
  EXPECT_EQ(chunksOf(RawSourceArchive::archiveLocation(source)), (std::vector<std::string>{"first ", "second"}));
  EXPECT_EQ(RawSourceArchive::storedData(source), "first second");
  EXPECT_EQ(RawSourceArchive::storedCopyLocation(source), RawSourceArchive::archiveLocation(source));

  writeFixtureFile(RawSourceArchive::archiveLocation(source), archiveOf({}));
  EXPECT_TRUE(chunksOf(RawSourceArchive::archiveLocation(source)).empty());
}

TEST_F(RawSourceArchiveTest, StructuralFaultsOfASingleFileArchiveFailVerification) {
  const std::string good = archiveOf({"content"});
  std::string overlongRaw(RawSourceArchive::header);
  appendLittleEndian32(overlongRaw, RawSourceArchive::maximumRawLength + 1);
  appendLittleEndian32(overlongRaw, 4);
  overlongRaw += "abcd" + std::string(endMarker);
  std::string overlongCompressed(RawSourceArchive::header);
  appendLittleEndian32(overlongCompressed, 4);
  appendLittleEndian32(overlongCompressed, RawSourceArchive::maximumCompressedLength + 1);
  std::string endWithPayload(RawSourceArchive::header);
  appendLittleEndian32(endWithPayload, 0);
  appendLittleEndian32(endWithPayload, 1);
  const std::string shortDecode = std::string(RawSourceArchive::header) + frameOf("abc", 4) + std::string(endMarker);

  const std::vector<std::pair<std::string, std::string>> cases = {
      {"wrong header", "TRAW2\r\n" + std::string(1, '\0') + good.substr(8)},
      {"byte after the end marker", good + "x"},
      {"file ends inside a frame", good.substr(0, good.size() - 10)},
      {"no end marker", good.substr(0, good.size() - 8)},
      {"raw length over the limit", overlongRaw},
      {"compressed length over the limit", overlongCompressed},
      {"end marker with a payload length", endWithPayload},
      {"frame decodes to fewer bytes than it says", shortDecode},
  };
  const fs::path archive = RawSourceArchive::archiveLocation(source);
  for (const auto& [name, bytes] : cases) {
    writeFixtureFile(archive, bytes);
    EXPECT_TRUE(failsVerification([&] { chunksOf(archive); })) << name;
  }
  // The walkers check structure only, so a frame that decodes short still passes them.
  writeFixtureFile(archive, shortDecode);
  EXPECT_NO_THROW(RawSourceArchive::validateFrames(archive));
}

TEST_F(RawSourceArchiveTest, FrameFolderReadsItsCountedFramesAndRefusesBadCounts) {
  const fs::path frames = RawSourceArchive::framesLocation(source);
  makeFrameFolder(frames, {frameOf("alpha "), frameOf("beta")});
  writeFixtureFile(frames / "notes.txt", "ignored");
  EXPECT_EQ(RawSourceArchive::storedData(source), "alpha beta");
  EXPECT_TRUE(RawSourceArchive::isFramesSourceName(frames.filename().string()));

  std::vector<std::uint32_t> indexes;
  RawSourceArchive::forEachFrame(frames, [&](std::uint32_t index, std::string_view) { indexes.push_back(index); });
  EXPECT_EQ(indexes, (std::vector<std::uint32_t>{0, 1}));

  for (const std::string& count : {std::string("\1\0\0\0\0", 5), std::string(4, '\0'), std::string("\1\20\0\0", 4)}) {
    writeFixtureFile(frames / "frame-count", count);
    EXPECT_TRUE(failsVerification([&] { RawSourceArchive::frameCount(frames); }));
  }
  writeFixtureFile(frames / "frame-count", std::string("\2\0\0\0", 4));
  writeFixtureFile(frames / "0001.frame", frameOf("beta") + "x");
  EXPECT_TRUE(failsVerification([&] { chunksOf(frames); }));
  writeFixtureFile(frames / "0001.frame", std::string(endMarker));
  EXPECT_TRUE(failsVerification([&] { chunksOf(frames); }));

  EXPECT_TRUE(failsVerification([&] { RawSourceArchive::writeFrameCount(0, frames); }));
  EXPECT_TRUE(failsVerification([&] { RawSourceArchive::writeFrameCount(4097, frames); }));
  EXPECT_THROW(RawSourceArchive::writeFrameCount(2, frames), fs::filesystem_error);
}

TEST_F(RawSourceArchiveTest, LocatingPrefersThePlainCopyAndRefusesLinks) {
  writeFixtureFile(source, "plain");
  writeFixtureFile(RawSourceArchive::archiveLocation(source), archiveOf({"archived"}));
  EXPECT_EQ(RawSourceArchive::storedData(source), "plain");

  fs::remove(source);
  fs::create_directory_symlink(folder.path(), source);
  EXPECT_TRUE(failsVerification([&] { RawSourceArchive::storedCopyLocation(source); }));
  EXPECT_FALSE(RawSourceArchive::hasStoredCopy(source));
  fs::remove(source);

  const fs::path linkedFolder = folder / "linked";
  fs::create_directory_symlink(source.parent_path(), linkedFolder);
  EXPECT_TRUE(failsVerification([&] { RawSourceArchive::storedCopyLocation(linkedFolder / source.filename()); }));

  fs::remove(RawSourceArchive::archiveLocation(source));
  EXPECT_THROW(RawSourceArchive::storedCopyLocation(source), fs::filesystem_error);
}

// A link at the source name that leads nowhere is no stored copy and is never read through: the
// archive beside it is the copy, and a read finds it.
TEST_F(RawSourceArchiveTest, ADanglingLinkAtTheSourceNameIsPassedOverForTheArchiveBesideIt) {
  writeFixtureFile(RawSourceArchive::archiveLocation(source), archiveOf({"archived ", "bytes"}));
  fs::create_symlink(folder / "nowhere", source);
  EXPECT_EQ(RawSourceArchive::storedCopyLocation(source), RawSourceArchive::archiveLocation(source));
  EXPECT_EQ(RawSourceArchive::storedData(source), "archived bytes");
  EXPECT_TRUE(RawSourceArchive::hasStoredCopy(source));
  EXPECT_TRUE(fs::is_symlink(source)) << "the link is left as it is";
}

TEST_F(RawSourceArchiveTest, RetiredDigestNeedsExactlyThirtyTwoBytesAndNoStoredCopy) {
  const fs::path marker = RawSourceArchive::retiredDigestLocation(source);
  const Sha256Digest digest = sha256("the original");
  writeFixtureFile(marker, std::string(reinterpret_cast<const char*>(digest.data()), digest.size()));
  EXPECT_EQ(RawSourceArchive::retiredDigest(source), digest);
  EXPECT_TRUE(RawSourceArchive::isRetired(source));
  EXPECT_TRUE(RawSourceArchive::storedCopyMatches(source, "the original"));
  EXPECT_FALSE(RawSourceArchive::storedCopyMatches(source, "another original"));

  writeFixtureFile(source, "still here");
  EXPECT_FALSE(RawSourceArchive::isRetired(source));
  for (const std::size_t length : {31U, 33U}) {
    writeFixtureFile(marker, std::string(length, 'd'));
    EXPECT_FALSE(RawSourceArchive::retiredDigest(source).has_value()) << length;
  }
  fs::remove(source);
  fs::remove(marker);
  EXPECT_THROW(RawSourceArchive::storedCopyMatches(source, "x"), fs::filesystem_error);

  // A marker that is a link, or that lies below one, is no marker.
  const std::string digestBytes(reinterpret_cast<const char*>(digest.data()), digest.size());
  writeFixtureFile(folder / "elsewhere" / "marker", digestBytes);
  fs::create_symlink(folder / "elsewhere" / "marker", marker);
  EXPECT_FALSE(RawSourceArchive::retiredDigest(source).has_value());
  const fs::path linkedFolder = folder / "linked-chat";
  fs::create_directory_symlink(folder / "elsewhere", linkedFolder);
  writeFixtureFile(folder / "elsewhere" / "rev.source.retired-sha256", digestBytes);
  EXPECT_FALSE(RawSourceArchive::retiredDigest(linkedFolder / "rev.source").has_value());
  EXPECT_EQ(RawSourceArchive::retiredDigest(folder / "elsewhere" / "rev.source"), digest);
}

TEST(RawSourceArchiveNames, RevisionIDsComeFromTheThreeSourceSuffixes) {
  const std::string id = "0D4C39A2-0B8E-4A55-9F3A-6B1F2A2C0E11";
  for (const std::string_view suffix : {".source", ".source.traw", ".source.tparts"}) {
    EXPECT_EQ(RawSourceArchive::revisionID(id + std::string(suffix)), Uuid::parse(id)) << suffix;
  }
  EXPECT_FALSE(RawSourceArchive::revisionID(id + ".source.retired-sha256"));
  EXPECT_FALSE(RawSourceArchive::revisionID("not-a-uuid.source"));
  EXPECT_TRUE(RawSourceArchive::isFileSourceName(id + ".source.traw"));
  EXPECT_FALSE(RawSourceArchive::isFileSourceName(id + ".source.tparts"));
}

TEST_F(RawSourceArchiveTest, CompressReplacesTheSourceByAVerifiedSmallerArchive) {
  const std::string content = repetitiveBytes(RawSourceArchive::maximumRawLength + 1);
  writeFixtureFile(source, content);
  ASSERT_TRUE(RawSourceArchive::compress(source));
  EXPECT_FALSE(fs::exists(source));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(source.parent_path())) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{source.filename().string() + ".traw"});
  const std::vector<std::string> chunks = chunksOf(RawSourceArchive::archiveLocation(source));
  ASSERT_EQ(chunks.size(), 2U);
  EXPECT_EQ(chunks[0].size(), RawSourceArchive::maximumRawLength);
  EXPECT_EQ(chunks[1].size(), 1U);
  EXPECT_TRUE(RawSourceArchive::storedCopyMatches(source, content));
  EXPECT_FALSE(RawSourceArchive::storedCopyMatches(source, content + "x"));
}

TEST_F(RawSourceArchiveTest, CompressKeepsSourcesThatWouldNotShrink) {
  for (const std::string& content : {std::string(), randomBytes(70'000, 7)}) {
    writeFixtureFile(source, content);
    EXPECT_FALSE(RawSourceArchive::compress(source));
    EXPECT_EQ(readFixtureFile(source), content);
    EXPECT_EQ(std::distance(fs::directory_iterator(source.parent_path()), fs::directory_iterator()), 1);
  }
}

TEST_F(RawSourceArchiveTest, CompressFinishesAnEarlierMoveOnlyWhenThatArchiveVerifies) {
  const std::string content = repetitiveBytes(100'000);
  writeFixtureFile(source, content);
  writeFixtureFile(RawSourceArchive::archiveLocation(source), archiveOf({content + "!"}));
  EXPECT_TRUE(failsVerification([&] { RawSourceArchive::compress(source); }));
  EXPECT_EQ(readFixtureFile(source), content);

  writeFixtureFile(RawSourceArchive::archiveLocation(source), archiveOf({content}));
  EXPECT_TRUE(RawSourceArchive::compress(source));
  EXPECT_FALSE(fs::exists(source));
}

TEST_F(RawSourceArchiveTest, CompressStopsWithTheTemporaryFileRemovedWhenCancelled) {
  writeFixtureFile(source, repetitiveBytes(100'000));
  std::stop_source stop;
  stop.request_stop();
  EXPECT_ANY_THROW(RawSourceArchive::compress(source, stop.get_token()));
  EXPECT_TRUE(fs::exists(source));
  EXPECT_EQ(std::distance(fs::directory_iterator(source.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(RawSourceArchiveTest, VerifyArchiveNeedsExactlyTheFileBytes) {
  const fs::path archive = folder / "a.source.traw";
  const fs::path plain = folder / "copy.source";
  writeFixtureFile(archive, archiveOf({"exact bytes"}));
  writeFixtureFile(plain, "exact bytes");
  EXPECT_NO_THROW(RawSourceArchive::verifyArchive(archive, plain));
  for (const std::string_view other : {"exact bytes!", "exact byte"}) {
    writeFixtureFile(plain, std::string(other));
    EXPECT_TRUE(failsVerification([&] { RawSourceArchive::verifyArchive(archive, plain); })) << other;
  }
}

TEST_F(RawSourceArchiveTest, CopiesInStoredFormVerifyAgainstEveryForm) {
  const fs::path frames = RawSourceArchive::framesLocation(source);
  makeFrameFolder(frames, {frameOf("part one, "), frameOf("part two")});

  const fs::path copy = folder / "backup.source.traw";
  {
    const FileDescriptor target = FileDescriptor::open(copy, O_WRONLY | O_CREAT | O_EXCL, 0600);
    RawSourceArchive::copyStoredForm(frames, target, copy);
  }
  EXPECT_EQ(readFixtureFile(copy), archiveOf({"part one, ", "part two"}));
  EXPECT_NO_THROW(RawSourceArchive::verifyCopy(copy, frames));

  const fs::path plainCopy = folder / "backup.source";
  writeFixtureFile(plainCopy, "part one, part two");
  EXPECT_NO_THROW(RawSourceArchive::verifyCopy(plainCopy, frames));
  writeFixtureFile(source, "part one, part two");
  EXPECT_NO_THROW(RawSourceArchive::verifyCopy(plainCopy, source));
  EXPECT_NO_THROW(RawSourceArchive::verifyCopy(copy, source));

  // The same content framed differently is not the same stored copy.
  writeFixtureFile(copy, archiveOf({"part one, part two"}));
  EXPECT_TRUE(failsVerification([&] { RawSourceArchive::verifyCopy(copy, frames); }));
}

// The length of what a stored copy holds is told from its frame headers, so a comparison with other
// bytes needs no decoding; a structural fault is still the verification error.
TEST_F(RawSourceArchiveTest, TheContentLengthOfEveryFormIsToldFromItsFrameHeaders) {
  const std::string first = repetitiveBytes(RawSourceArchive::maximumRawLength);
  const std::string second = "the rest";
  writeFixtureFile(source, first + second);
  EXPECT_EQ(RawSourceArchive::contentLength(source), first.size() + second.size());
  const fs::path archive = RawSourceArchive::archiveLocation(source);
  writeFixtureFile(archive, archiveOf({first, second}));
  EXPECT_EQ(RawSourceArchive::contentLength(archive), first.size() + second.size());
  const fs::path frames = RawSourceArchive::framesLocation(source);
  makeFrameFolder(frames, {frameOf(first), frameOf(second)});
  EXPECT_EQ(RawSourceArchive::contentLength(frames), first.size() + second.size());
  writeFixtureFile(archive, archiveOf({}));
  EXPECT_EQ(RawSourceArchive::contentLength(archive), 0U);

  const std::string whole = archiveOf({first, second});
  for (const std::string& damaged : {whole.substr(0, whole.size() - 1), whole + "x", whole.substr(1)}) {
    writeFixtureFile(archive, damaged);
    EXPECT_TRUE(failsVerification([&] { RawSourceArchive::contentLength(archive); }));
  }
  fs::remove(source);
  fs::remove_all(frames);
  writeFixtureFile(archive, whole);
  EXPECT_TRUE(RawSourceArchive::storedCopyMatches(source, first + second));
  EXPECT_FALSE(RawSourceArchive::storedCopyMatches(source, first));
}

// A damaged archive whose frame headers still stand tells a length that bytes of another length
// cannot have, whatever its frames would decode to: they compare as different, so a changed chat
// is stored as a new revision beside the damage, which is kept as it is. Bytes of the length it
// tells are compared by decoding, and the damage is an error.
TEST_F(RawSourceArchiveTest, ADamagedArchiveComparesAsDifferentFromBytesOfAnotherLength) {
  const std::string content = repetitiveBytes(5000);
  const std::string compressed = lzfseEncode(content);
  std::string garbledPayload;
  appendLittleEndian32(garbledPayload, static_cast<std::uint32_t>(content.size()));
  appendLittleEndian32(garbledPayload, static_cast<std::uint32_t>(compressed.size()));
  garbledPayload += randomBytes(compressed.size(), 7);
  const struct {
    std::string damage;
    std::string frame;
    std::size_t toldLength;
  } damages[] = {
      {"a frame header that tells one byte too few", frameOf(content, content.size() - 1), content.size() - 1},
      {"a garbled frame payload", garbledPayload, content.size()},
  };
  const fs::path archive = RawSourceArchive::archiveLocation(source);
  for (const auto& [damage, frame, toldLength] : damages) {
    SCOPED_TRACE(damage);
    const std::string damaged = std::string(RawSourceArchive::header) + frame + std::string(endMarker);
    writeFixtureFile(archive, damaged);
    EXPECT_EQ(RawSourceArchive::contentLength(archive), toldLength);
    EXPECT_FALSE(RawSourceArchive::storedCopyMatches(source, content + "grown"));
    EXPECT_FALSE(RawSourceArchive::storedCopyMatches(source, content.substr(0, toldLength - 1)));
    EXPECT_ANY_THROW(RawSourceArchive::storedCopyMatches(source, content.substr(0, toldLength)));
    EXPECT_EQ(readFixtureFile(archive), damaged);
  }
}

}  // namespace
}  // namespace tessaryn
