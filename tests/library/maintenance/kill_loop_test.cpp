// Runs killed at random moments: a cleanup apply, an export retirement, a collection with notes and a
// canonical compression, each SIGKILLed in a child process part way, then run again to the end in this one.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "cleanup_fixture.hpp"
#include "support/random_kills.hpp"
#include "support/temporary_folder.hpp"
#include "tessaryn/foundation/os/free_space.hpp"
#include "tessaryn/library/collection/agent_note_files.hpp"
#include "tessaryn/library/collection/archive_manifest.hpp"
#include "tessaryn/library/maintenance/cleanup/transcript_cleanup_apply.hpp"
#include "tessaryn/library/maintenance/cleanup/transcript_cleanup_review.hpp"
#include "tessaryn/library/maintenance/compression/canonical_compression.hpp"
#include "tessaryn/library/maintenance/compression/transparent_compression.hpp"
#include "tessaryn/library/maintenance/exports/transcript_export_retirement.hpp"
#include "tessaryn/library/notes/folder_destination.hpp"
#include "tessaryn/library/store/json_file_store.hpp"

namespace tessaryn {
namespace {

namespace fs = std::filesystem;
using testing::CleanupFixture;
using testing::readFixtureFile;
using testing::writeFixtureFile;

// Over a hundred kills in all, in a few tens of seconds.
constexpr int roundsPerOperation = 34;

std::map<std::string, std::string> contentsBelow(const fs::path& folder) {
  std::map<std::string, std::string> contents;
  for (const auto& name : CleanupFixture::filesBelow(folder)) contents[name] = readFixtureFile(folder / name);
  return contents;
}

// Every entry below `folder` whose name shows a step that was cut short: a staged item or a claim
// anywhere, and a temporary file among the user's files (the library's own folders may hold one
// that a killed write left, which no reader takes for a document).
std::vector<std::string> leftOversBelow(const fs::path& folder, const fs::path& library) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    const bool temporary = name.ends_with(".tmp") && !entry.path().string().starts_with(library.string() + "/");
    if (name.ends_with(".staging") || temporary || name == "storage-cleanup.lock")
      found.push_back(entry.path().string());
  }
  return found;
}

// A library of chats with notes, the user's own note beside them, and a folder that no operation
// may touch.
struct KilledLibrary : CleanupFixture, testing::RandomKills {
  KilledLibrary() {
    writeSession("S1", 4, "first");
    writeSession("S2", 3, "second");
    expectCollected();
    writeFixtureFile(notes / "mine.md", "---\ntitle: my own note\n---\nNot a copy.\n");
    writeFixtureFile(home / "outside/kept.txt", "outside the library");
  }

  void setExports(bool on) {
    if (!config.agentTranscripts) throw std::logic_error("The library collects no chats.");
    for (auto& source : config.agentTranscripts->sources)
      source.storage = on ? std::nullopt : std::optional(TranscriptStorageMode::tessarynOnly);
    config.meetingStorage = TranscriptStorageMode::tessarynOnly;
  }

  void expectCollected() {
    const auto report = collect();
    EXPECT_TRUE(report.errors.empty()) << ::testing::PrintToString(report.errors);
  }

  // Every transcript and the manifest read whole, every note is one that the collector wrote, the
  // user's note and the folder outside are as they were, and nothing cut short is left.
  void expectWhole(const std::string& round) const {
    JSONFileStore store(this->store);
    for (const auto& summary : store.list()) EXPECT_NO_THROW(store.load(summary.id)) << round;
    const auto manifest = ArchiveManifest::load(this->store / "agent-imports/manifest.json");
    for (const auto& name : CleanupFixture::filesBelow(notes)) {
      if (name == "mine.md") continue;
      const std::string note = readFixtureFile(notes / name);
      const auto id = FolderDestination::frontMatterTranscriptID(note);
      if (!id) {
        ADD_FAILURE() << round << ": " << name << " names no transcript";
        continue;
      }
      EXPECT_TRUE(AgentNoteFiles::equalsSomeSnapshot(this->store / "agent-imports" / *id, note)) << round << name;
    }
    EXPECT_EQ(readFixtureFile(notes / "mine.md"), "---\ntitle: my own note\n---\nNot a copy.\n") << round;
    EXPECT_EQ(contentsBelow(home / "outside"),
              (std::map<std::string, std::string>{{"kept.txt", "outside the library"}}))
        << round;
    EXPECT_EQ(leftOversBelow(home.path(), this->store), std::vector<std::string>{}) << round;
  }
};

TEST(KillLoop, AKilledCleanupApplyLeavesALibraryTheNextRunFinishes) {
  KilledLibrary library;
  library.setExports(true);
  int killed = 0;
  for (int round = 0; round < roundsPerOperation; ++round) {
    const std::string name = "cleanup round " + std::to_string(round);
    library.writeSession("S1", 5 + round, "first");
    library.expectCollected();
    const auto notes = contentsBelow(library.notes);
    const auto plan =
        reviewCleanup(library.config, TranscriptCleanupKind::olderSourceRevisions, std::nullopt, library.context);
    ASSERT_GE(plan.files, 1) << name;
    killed += library.killAtRandom([&] { applyCleanup(plan, library.config, library.moveToTrash(), library.context); });

    const auto again =
        reviewCleanup(library.config, TranscriptCleanupKind::olderSourceRevisions, std::nullopt, library.context);
    const auto result = applyCleanup(again, library.config, library.moveToTrash(), library.context);
    EXPECT_EQ(result.errors, std::vector<std::string>{}) << name;
    EXPECT_EQ(
        reviewCleanup(library.config, TranscriptCleanupKind::olderSourceRevisions, std::nullopt, library.context).files,
        0)
        << name;
    EXPECT_EQ(contentsBelow(library.notes), notes) << name;
    library.expectWhole(name);
    if (::testing::Test::HasFailure()) return;
  }
  // Most runs are killed part way; some finish before the kill, which must be as good.
  EXPECT_GE(killed, roundsPerOperation / 4);
}

TEST(KillLoop, AKilledExportRetirementLeavesALibraryTheNextRunFinishes) {
  KilledLibrary library;
  int killed = 0;
  for (int round = 0; round < roundsPerOperation; ++round) {
    const std::string name = "retirement round " + std::to_string(round);
    // The chats come back from their originals: their notes went in the last round.
    library.setExports(true);
    library.expectCollected();
    library.setExports(false);
    const auto plan = reviewExportRetirement(library.config, library.context);
    ASSERT_GE(plan.files, 1) << name;
    killed += library.killAtRandom(
        [&] { applyExportRetirement(plan, library.config, library.moveToTrash(), library.context); });

    const auto again = reviewExportRetirement(library.config, library.context);
    EXPECT_EQ(again.excluded, 1) << name << ::testing::PrintToString(again.exclusions);
    const auto result = applyExportRetirement(again, library.config, library.moveToTrash(), library.context);
    EXPECT_EQ(result.errors, std::vector<std::string>{}) << name;
    EXPECT_EQ(CleanupFixture::filesBelow(library.notes), std::vector<std::string>{"mine.md"}) << name;
    library.expectWhole(name);
    if (::testing::Test::HasFailure()) return;
  }
  // Most runs are killed part way; some finish before the kill, which must be as good.
  EXPECT_GE(killed, roundsPerOperation / 4);
}

TEST(KillLoop, AKilledCollectionLeavesALibraryTheNextRunFinishes) {
  KilledLibrary library;
  library.setExports(true);
  int killed = 0;
  for (int round = 0; round < roundsPerOperation; ++round) {
    const std::string name = "collection round " + std::to_string(round);
    library.writeSession("S1", 5 + round, "first");
    library.writeSession("S" + std::to_string(3 + round % 4), 2 + round, "round");
    killed += library.killAtRandom([&] { library.collect(); });
    library.expectCollected();
    EXPECT_EQ(library.collect().exported, 0) << name;
    library.expectWhole(name);
    if (::testing::Test::HasFailure()) return;
  }
  // Most runs are killed part way; some finish before the kill, which must be as good.
  EXPECT_GE(killed, roundsPerOperation / 4);
}

// A hundred rounds for each of the loops below, which each guard one promise on its own.
constexpr int roundsOfOneLoop = 100;

// Every temporary of an atomic write and every hidden entry below `folder`, the library included:
// what the run that follows a kill must leave is only whole files under their own names.
std::vector<std::string> hiddenOrTemporaryBelow(const fs::path& folder) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    const bool ownHidden = name == ".collection-gate" || name == ".collection-owner.json";
    if ((name.starts_with(".") && !ownHidden) || name.ends_with(".tmp")) found.push_back(entry.path().string());
  }
  return found;
}

// Writes a session of `count` lines under the file name `file` (bytes, not text), inside the input.
void writeSessionAs(const KilledLibrary& library, const std::string& session, int count, const fs::path& file) {
  library.writeSession(session, count, session);
  fs::create_directories((library.input / file).parent_path());
  fs::rename(library.input / (session + ".jsonl"), library.input / file);
}

// The stored originals of the chat `externalID`, which has never changed: a kill may not leave a
// second copy of it.
std::size_t originalsOf(const KilledLibrary& library, const std::string& externalID) {
  const auto rows = ArchiveManifest::load(library.store / "agent-imports/manifest.json").rows();
  const auto row = std::ranges::find(rows, externalID, &AgentArchiveEntry::externalID);
  if (row == rows.end()) return 0;
  std::size_t count = 0;
  for (const auto& entry : fs::directory_iterator(library.store / "agent-imports" / row->transcriptID.text()))
    if (entry.path().filename().string().ends_with(".source")) ++count;
  return count;
}

// Collection killed over names that are not UTF-8, one of which reads as another's once written
// out, while a new chat comes each round. After each kill the next run stores every chat once,
// refuses the clashing file by name, and leaves no temporary, hidden copy or duplicate anywhere.
TEST(KillLoop, AKilledCollectionOfNamesThatAreNotUtf8LeavesNothingHiddenDuplicatedOrLeftOver) {
  KilledLibrary library;
  library.setExports(true);
  const std::string clash =
      "Claude Code: odd-\\xFE.jsonl: This name is not UTF-8 text and, written out, reads the "
      "same as the file " +
      library.input.string() + "/odd-\\xFE.jsonl. Rename one of the two files, then collect again.";
  std::vector<std::string> expected{"K2", "K3", "S1", "S2"};
  int killed = 0;
  for (int round = 0; round < roundsOfOneLoop; ++round) {
    const std::string name = "odd names round " + std::to_string(round);
    writeSessionAs(library, "K1", 2 + round, "odd-\xFE.jsonl");
    writeSessionAs(library, "K2", 3 + round, "odd-\\xFE.jsonl");
    writeSessionAs(library, "K3", 2 + round % 5, fs::path("dir-\xFF") / "plain.jsonl");
    // A chat the library has never seen, which a kill may cut off between its transcript and its row.
    const std::string fresh = "N" + std::to_string(round);
    writeSessionAs(library, fresh, 2, fs::path("new-\xFD") / (fresh + "-\xFD.jsonl"));
    expected.push_back(fresh);
    std::ranges::sort(expected);
    killed += library.killAtRandom([&] { library.collect(); });

    const auto report = library.collect();
    EXPECT_EQ(report.errors, std::vector<std::string>{clash}) << name;
    const auto rows = ArchiveManifest::load(library.store / "agent-imports/manifest.json").rows();
    std::vector<std::string> chats;
    chats.reserve(rows.size());
    for (const auto& row : rows) chats.push_back(row.externalID);
    std::ranges::sort(chats);
    EXPECT_EQ(chats, expected) << name;
    EXPECT_EQ(JSONFileStore(library.store).list().size(), rows.size()) << name;
    EXPECT_EQ(originalsOf(library, fresh), 1U) << name;
    EXPECT_EQ(CleanupFixture::filesBelow(library.notes).size(), rows.size() + 1) << name;
    EXPECT_EQ(hiddenOrTemporaryBelow(library.notes), std::vector<std::string>{}) << name;
    EXPECT_EQ(hiddenOrTemporaryBelow(library.store / "transcripts"), std::vector<std::string>{}) << name;
    EXPECT_EQ(hiddenOrTemporaryBelow(library.store / "agent-imports"), std::vector<std::string>{}) << name;
    library.expectWhole(name);
    if (::testing::Test::HasFailure()) return;
  }
  // Most runs are killed part way; some finish before the kill, which must be as good.
  EXPECT_GE(killed, roundsOfOneLoop / 4);
}

// Export retirement killed at random while, between rounds, the chats change and collection writes
// their notes again under the same names. The next retirement sees every note and moves it; no old
// copy of a chat stays hidden in the notes folder or the library, no chat is stored twice, and
// nothing of a killed run is left over.
TEST(KillLoop, AKilledRetirementWhileNotesAreWrittenAgainLeavesNoNoteHiddenOrLeftOver) {
  KilledLibrary library;
  int killed = 0;
  for (int round = 0; round < roundsOfOneLoop; ++round) {
    const std::string name = "rewritten notes round " + std::to_string(round);
    library.setExports(true);
    library.writeSession("S1", 5 + round, "first");
    library.writeSession("S2", 4 + round, "second");
    library.expectCollected();
    library.setExports(false);
    const auto plan = reviewExportRetirement(library.config, library.context);
    ASSERT_GE(plan.files, 1) << name;
    killed += library.killAtRandom(
        [&] { applyExportRetirement(plan, library.config, library.moveToTrash(), library.context); });

    // The chats change, and their notes are written again where the killed run left off.
    library.setExports(true);
    library.writeSession("S1", 6 + round, "first");
    library.writeSession("S2", 5 + round, "second");
    library.expectCollected();
    EXPECT_EQ(hiddenOrTemporaryBelow(library.notes), std::vector<std::string>{}) << name;
    library.setExports(false);
    const auto again = reviewExportRetirement(library.config, library.context);
    EXPECT_EQ(again.files, 2) << name << ::testing::PrintToString(again.exclusions);
    const auto result = applyExportRetirement(again, library.config, library.moveToTrash(), library.context);
    EXPECT_EQ(result.errors, std::vector<std::string>{}) << name;
    EXPECT_EQ(CleanupFixture::filesBelow(library.notes), std::vector<std::string>{"mine.md"}) << name;
    EXPECT_EQ(hiddenOrTemporaryBelow(library.notes), std::vector<std::string>{}) << name;
    EXPECT_EQ(hiddenOrTemporaryBelow(library.store), std::vector<std::string>{}) << name;
    const auto rows = ArchiveManifest::load(library.store / "agent-imports/manifest.json").rows();
    EXPECT_EQ(rows.size(), 2U) << name;
    EXPECT_EQ(JSONFileStore(library.store).list().size(), rows.size()) << name;
    library.expectWhole(name);
    if (::testing::Test::HasFailure()) return;
  }
  // Most runs are killed part way; some finish before the kill, which must be as good.
  EXPECT_GE(killed, roundsOfOneLoop / 4);
}

// A file system that compresses every copy into half its blocks, writing it slowly enough that a
// kill often finds a copy half made or made and not yet in place.
class SlowHalvingCompression final : public TransparentCompression {
 public:
  void writeCompressedCopy(const fs::path& source, const fs::path& copy, const std::stop_token&) const override {
    const std::string bytes = readFixtureFile(source);
    std::ofstream out(copy, std::ios::binary);
    constexpr std::size_t piece = 4096;
    for (std::size_t start = 0; start < bytes.size(); start += piece) {
      out.write(bytes.data() + start, static_cast<std::streamsize>(std::min(piece, bytes.size() - start)));
      out.flush();
      ::usleep(100);
    }
    out.close();
    struct stat status{};
    ::lstat(source.c_str(), &status);
    const struct timespec times[2] = {status.st_atim, status.st_mtim};
    ::utimensat(AT_FDCWD, copy.c_str(), times, AT_SYMLINK_NOFOLLOW);
    ::chmod(copy.c_str(), status.st_mode & 07777);
    struct stat written{};
    ::lstat(copy.c_str(), &written);
    extents_[written.st_ino] = written.st_blocks / 2;
  }
  std::int64_t compressedExtents(const fs::path& file) const override {
    struct stat status{};
    if (::lstat(file.c_str(), &status) != 0) return 0;
    const auto found = extents_.find(status.st_ino);
    return found == extents_.end() ? 0 : found->second;
  }

 private:
  mutable std::map<ino_t, std::int64_t> extents_;
};

// Canonical compression killed at random over transcripts that change every round. The next pass
// ends without an error, every transcript reads as it was written, and no copy of one stays hidden
// in the library, nor anything else a killed pass made.
TEST(KillLoop, AKilledCanonicalCompressionLeavesNoCopyHiddenOrLeftOver) {
  const testing::TemporaryFolder folder("killed-compression");
  const fs::path root = fs::weakly_canonical(folder.path());
  const char* const chats[] = {"0F9D6E36-1C1A-4C55-9F6B-7D7A4A0C5B11.json", "8A3C2B1D-5E4F-4A6B-8C7D-9E0F1A2B3C4D.json",
                               "11111111-2222-4333-8444-555555555555.json",
                               "C0FFEE00-1234-4567-89AB-CDEF01234567.json"};
  const FixedVolumeSpace space{std::uint64_t{100} << 30};
  testing::RandomKills kills;
  kills.window = std::chrono::microseconds(20'000);
  int killed = 0;
  int leftBehind = 0;
  for (int round = 0; round < roundsOfOneLoop; ++round) {
    const std::string name = "compression round " + std::to_string(round);
    // The transcripts change, so that each is tried again; each double knows only its own copies.
    std::map<std::string, std::string> written;
    for (std::size_t index = 0; index < std::size(chats); ++index) {
      const auto letter = static_cast<char>('a' + (round + static_cast<int>(index)) % 26);
      written[chats[index]] = std::string(20000 + 6000 * index + static_cast<std::size_t>(round), letter);
      writeFixtureFile(root / "transcripts" / chats[index], written[chats[index]]);
    }
    const SlowHalvingCompression killedCompression;
    killed += kills.killAtRandom(
        [&] { compressCanonicalTranscripts(root, 100, {}, CanonicalCompressionOptions{&killedCompression, &space}); });
    if (!hiddenOrTemporaryBelow(root / "transcripts").empty()) ++leftBehind;

    const SlowHalvingCompression compression;
    const auto result = compressCanonicalTranscripts(root, 100, {}, CanonicalCompressionOptions{&compression, &space});
    EXPECT_EQ(result.errors, std::vector<std::string>{}) << name;
    EXPECT_EQ(hiddenOrTemporaryBelow(root), std::vector<std::string>{}) << name;
    for (const auto& [file, bytes] : written)
      EXPECT_TRUE(readFixtureFile(root / "transcripts" / file) == bytes) << name << ": " << file;
    EXPECT_FALSE(fs::exists(root / "storage-cleanup.lock")) << name;
    if (::testing::Test::HasFailure()) return;
  }
  // Most runs are killed part way, and many of them with a copy made; some finish before the kill.
  EXPECT_GE(killed, roundsOfOneLoop / 4);
  EXPECT_GE(leftBehind, roundsOfOneLoop / 10);
}

}  // namespace
}  // namespace tessaryn
