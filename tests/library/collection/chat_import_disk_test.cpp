#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "collection_fixture.hpp"
#include "support/disk/disk_fault_walk.hpp"
#include "tessaryn/library/collection/agent_note_files.hpp"
#include "tessaryn/library/store/json_file_store.hpp"

namespace tessaryn {
namespace {

namespace fs = std::filesystem;
using testing::DiskCall;
using testing::DiskScenario;
using testing::readFixtureFile;
using testing::sessionFile;
using testing::walkEveryDiskFault;
using testing::writeFixtureFile;

constexpr int earlierMessages = 4;
constexpr int newerMessages = 6;

// A failing disk while a run imports a grown conversation over its earlier import: the manifest,
// transcript, revisions, snapshots and note each read whole in their earlier or new form, and the
// next run completes the chat without calling anything edited.
class ChatImportOnAFailingDisk : public ::testing::Test {
 protected:
  static fs::path storeIn(const fs::path& folder) { return folder / "store"; }
  static fs::path sessionIn(const fs::path& folder) { return folder / "projects" / "S1.jsonl"; }
  static fs::path referenceIn(const fs::path& folder) { return folder / "reference"; }
  static fs::path manifestIn(const fs::path& folder) { return storeIn(folder) / "agent-imports" / "manifest.json"; }

  static AgentCollectionReport collect(const fs::path& folder, Date now) {
    const FixedVolumeSpace space{std::uint64_t{100} << 30};
    const FixedClock clock{now};
    AgentCollectionOptions options;
    options.space = &space;
    options.clock = &clock;
    options.environment = Environment::fromVariables({{"HOME", (folder / "home").string()}});
    options.timeZone = TimeZone::utc();
    const AgentTranscriptSource source{.provider = AgentTranscriptProvider::claudeCode,
                                       .inputPath = (folder / "projects").string(),
                                       .destinationPath = (folder / "notes").string(),
                                       .enabled = true,
                                       .storage = std::nullopt};
    AgentTranscriptCollector collector(options);
    return collector.collect({.sources = {source}, .enabled = true, .intervalMinutes = 60}, storeIn(folder));
  }

  // The earlier import, and beside the store a copy of what it wrote, to compare against.
  static void prepare(const fs::path& folder) {
    fs::create_directories(folder / "notes");
    writeFixtureFile(sessionIn(folder), sessionFile("S1", earlierMessages));
    ASSERT_TRUE(collect(folder, Date::fromSecondsSince1970(1'700'000'000)).errors.empty());
    const AgentArchiveEntry row = onlyRow(folder);
    fs::create_directories(referenceIn(folder));
    fs::copy_file(manifestIn(folder), referenceIn(folder) / "manifest.json");
    fs::copy_file(notePath(row), referenceIn(folder) / "note.md");
    writeFixtureFile(sessionIn(folder), sessionFile("S1", newerMessages));
  }

  static void run(const fs::path& folder) {
    const AgentCollectionReport report = collect(folder, Date::fromSecondsSince1970(1'700'003'600));
    if (!report.errors.empty()) throw std::runtime_error(report.errors.front());
  }

  static AgentArchiveEntry onlyRow(const fs::path& folder) {
    const ArchiveManifest manifest = ArchiveManifest::load(manifestIn(folder));
    if (manifest.size() != 1) throw std::runtime_error("the manifest should hold one row");
    return manifest[0];
  }

  static AgentArchiveEntry earlierRow(const fs::path& folder) {
    return ArchiveManifest::load(referenceIn(folder) / "manifest.json")[0];
  }

  static fs::path notePath(const AgentArchiveEntry& row) { return row.exportedLocation.value_or(""); }

  static fs::path chatFolder(const fs::path& folder, const AgentArchiveEntry& row) {
    return storeIn(folder) / "agent-imports" / row.transcriptID.text();
  }

  // A note is the earlier one, or a whole note of the grown chat: every message and the same
  // closing lines as the earlier note.
  static void expectEarlierOrNewNote(const fs::path& folder, const std::string& note) {
    const std::string earlier = readFixtureFile(referenceIn(folder) / "note.md");
    if (note == earlier) return;
    EXPECT_NE(note.find("topic message " + std::to_string(newerMessages - 1)), std::string::npos)
        << "the note is neither form:\n"
        << note;
    const std::string closing = earlier.substr(earlier.rfind("topic message " + std::to_string(earlierMessages - 1)));
    const std::string tail = closing.substr(closing.find('\n'));
    EXPECT_TRUE(note.ends_with(tail)) << "the note is cut short:\n" << note;
  }

  static void expectEarlierOrNewTranscript(const Transcript& transcript) {
    const std::size_t messages = transcript.segments.size();
    EXPECT_TRUE(messages == earlierMessages || messages == newerMessages) << messages << " messages";
    if (!transcript.segments.empty()) {
      EXPECT_EQ(transcript.segments.back().text, "topic message " + std::to_string(messages - 1));
    }
  }

  // Every original and snapshot in the chat's folder, whether a row names it or not.
  static void expectWholeRevisions(const fs::path& folder, const fs::path& chat) {
    const std::string earlier = sessionFile("S1", earlierMessages);
    const std::string newer = sessionFile("S1", newerMessages);
    for (const auto& entry : fs::directory_iterator(chat)) {
      const std::string name = entry.path().filename().string();
      if (name.ends_with(".source")) {
        const std::string original = readFixtureFile(entry.path());
        EXPECT_TRUE(original == earlier || original == newer) << "torn original " << name;
      } else if (name.ends_with(".export.md.lzfse")) {
        expectEarlierOrNewNote(folder, AgentNoteFiles::readSnapshot(entry.path()));
      } else if (!name.starts_with("before-metadata-")) {  // the metadata refresh's own backups
        ADD_FAILURE() << "unexpected file in the chat's folder: " << name;
      }
    }
  }

  static void expectEarlierOrNew(const fs::path& folder) {
    const AgentArchiveEntry row = onlyRow(folder);
    const AgentArchiveEntry earlier = earlierRow(folder);
    EXPECT_EQ(row.transcriptID, earlier.transcriptID);
    if (row.revisionID != earlier.revisionID) {
      EXPECT_EQ(readFixtureFile(AgentNoteFiles::revisionSource(row, chatFolder(folder, row))),
                sessionFile("S1", newerMessages))
          << "the new row names an original that is not the new one";
    } else {
      EXPECT_EQ(row, earlier) << "the row is neither form";
    }
    if (row.exportedSnapshot) {
      EXPECT_TRUE(fs::exists(chatFolder(folder, row) / *row.exportedSnapshot));
    }
    expectEarlierOrNewTranscript(JSONFileStore(storeIn(folder)).load(row.transcriptID));
    expectWholeRevisions(folder, chatFolder(folder, row));
    for (const auto& entry : fs::recursive_directory_iterator(storeIn(folder))) {
      EXPECT_FALSE(entry.path().filename().string().starts_with(".collection-owner-"))
          << "left behind: " << entry.path();
    }
    for (const auto& note : fs::directory_iterator(folder / "notes")) {
      expectEarlierOrNewNote(folder, readFixtureFile(note.path()));
    }
  }

  static void expectNew(const fs::path& folder) {
    const AgentArchiveEntry row = onlyRow(folder);
    EXPECT_NE(row.revisionID, earlierRow(folder).revisionID);
    const Transcript stored = JSONFileStore(storeIn(folder)).load(row.transcriptID);
    EXPECT_EQ(stored.segments.size(), std::size_t{newerMessages});
    EXPECT_EQ(stored.exports.size(), 1U);
    const std::string snapshot = row.exportedSnapshot.value_or("");
    ASSERT_FALSE(snapshot.empty()) << "the row names no snapshot";
    const std::string note = readFixtureFile(notePath(row));
    EXPECT_EQ(AgentNoteFiles::readSnapshot(chatFolder(folder, row) / snapshot), note);
    EXPECT_NE(note, readFixtureFile(referenceIn(folder) / "note.md"));
    expectEarlierOrNewNote(folder, note);
    expectWholeRevisions(folder, chatFolder(folder, row));
  }
};

TEST_F(ChatImportOnAFailingDisk, ImportLeavesEachFileEarlierOrNewAndTheNextRunCompletesTheChat) {
  const auto scenario = DiskScenario{
      .prepare = prepare,
      .run = run,
      .expectEarlierOrNew = expectEarlierOrNew,
      .expectNew = expectNew,
      .beforeRetry = {},
  };
  const auto counts = walkEveryDiskFault(scenario);
  EXPECT_GE(counts[DiskCall::write], 4) << "the original, transcript, manifest and snapshot";
  EXPECT_GE(counts[DiskCall::sync], 4);
  EXPECT_GE(counts[DiskCall::rename], 3);
  EXPECT_GE(counts[DiskCall::create], 2);
}

}  // namespace
}  // namespace tessaryn
