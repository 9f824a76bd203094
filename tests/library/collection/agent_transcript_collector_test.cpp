#include "tessaryn/library/collection/agent_transcript_collector.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "collection_fixture.hpp"
#include "support/disk/failing_disk.hpp"
#include "tessaryn/foundation/core/sha256.hpp"
#include "tessaryn/library/collection/agent_collection_history.hpp"
#include "tessaryn/library/collection/agent_collection_lease.hpp"
#include "tessaryn/library/store/json_file_store.hpp"

namespace tessaryn {
namespace {

using testing::CollectionFixture;
using testing::hierarchyOf;
using testing::notePath;
using testing::provenanceOf;
using testing::readFixtureFile;
using testing::sessionFile;
using testing::sessionLine;
using testing::writeFixtureFile;
namespace fs = std::filesystem;

constexpr std::string_view editedNote =
    "Configuration error: Exported note was edited. Keep it and review the changed source manually.";

// Replaces a file's bytes by others of the same length and gives it back its modification time, so
// that only a read of the file could tell.
void replaceKeepingStamp(const fs::path& file, const std::string& bytes) {
  struct stat before{};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  writeFixtureFile(file, bytes);
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

class CollectorTest : public ::testing::Test, protected CollectionFixture {
 protected:
  void writeSessions() {
    writeFixtureFile(input / "S1.jsonl", sessionFile("S1", 4, "parent"));
    writeFixtureFile(input / "S1" / "subagents" / "agent-a.jsonl", sessionFile("S1", 2, "child"));
    writeFixtureFile(input / "S2.jsonl", sessionFile("S2", 3, "other"));
  }
};

TEST_F(CollectorTest, FirstRunStoresEveryChatWithItsNoteAndTheSecondReadsNoInput) {
  writeSessions();
  const AgentCollectionReport first = collect();
  EXPECT_EQ(first, (AgentCollectionReport{.imported = 3, .unchanged = 0, .exported = 3, .skipped = 0, .errors = {}}));

  const AgentArchiveEntry parent = row("S1");
  const AgentArchiveEntry child = row("S1/subagent/agent-a.jsonl");
  ASSERT_TRUE(child.hierarchy && parent.hierarchy);
  EXPECT_EQ(hierarchyOf(child).kind, AgentChatKind::subagent);
  EXPECT_EQ(hierarchyOf(child).parentTranscriptID, parent.transcriptID);
  EXPECT_EQ(hierarchyOf(child).rootTranscriptID, parent.transcriptID);
  EXPECT_EQ(provenanceOf(transcript(child.transcriptID)).hierarchy, child.hierarchy);
  const std::string note = readFixtureFile(notePath(child));
  EXPECT_NE(note.find("parent_transcript_id: " + parent.transcriptID.text()), std::string::npos);
  EXPECT_EQ(transcript(child.transcriptID).exports.size(), 1U);

  for (const auto& file : {input / "S1.jsonl", input / "S2.jsonl", input / "S1" / "subagents" / "agent-a.jsonl"}) {
    replaceKeepingStamp(file, std::string(fs::file_size(file), '!'));
  }
  const AgentCollectionReport second = collect();
  EXPECT_EQ(second, (AgentCollectionReport{.imported = 0, .unchanged = 3, .exported = 0, .skipped = 0, .errors = {}}));
  EXPECT_EQ(readFixtureFile(notePath(child)), note);
}

TEST_F(CollectorTest, AGrownSubagentSessionIsImportedAgainAndKeepsItsPlace) {
  writeSessions();
  collect();
  const AgentArchiveEntry before = row("S1/subagent/agent-a.jsonl");
  writeFixtureFile(input / "S1" / "subagents" / "agent-a.jsonl", sessionFile("S1", 5, "child"));

  const AgentCollectionReport report = collect();
  EXPECT_EQ(report.imported, 1);
  EXPECT_EQ(report.unchanged, 2);
  EXPECT_TRUE(report.errors.empty()) << report.errors.front();
  const AgentArchiveEntry after = row("S1/subagent/agent-a.jsonl");
  EXPECT_EQ(after.transcriptID, before.transcriptID);
  EXPECT_NE(after.revisionID, before.revisionID);
  EXPECT_EQ(after.hierarchy, before.hierarchy);
  const Transcript stored = transcript(after.transcriptID);
  EXPECT_EQ(stored.segments.size(), 5U);
  EXPECT_EQ(provenanceOf(stored).hierarchy, before.hierarchy);
  // Both revisions stay.
  EXPECT_TRUE(fs::exists(store / "agent-imports" / before.transcriptID.text() / (before.revisionID + ".source")));
}

TEST_F(CollectorTest, AnEditedNoteOrTranscriptBlocksItsChatAndKeepsItsBytes) {
  writeSessions();
  collect();
  const AgentArchiveEntry parent = row("S1");
  const AgentArchiveEntry other = row("S2");
  const std::string edited = readFixtureFile(notePath(parent)) + "\nMy own remark.\n";
  writeFixtureFile(notePath(parent), edited);
  Transcript changed = transcript(other.transcriptID);
  changed.updatedAt = changed.updatedAt + 60;
  JSONFileStore(store).save(changed);

  // Unchanged originals only count as unchanged.
  EXPECT_TRUE(collect().errors.empty());

  writeFixtureFile(input / "S1.jsonl", sessionFile("S1", 6, "parent"));
  writeFixtureFile(input / "S2.jsonl", sessionFile("S2", 6, "other"));
  const AgentCollectionReport report = collect();
  EXPECT_EQ(report.errors,
            (std::vector<std::string>{
                "Claude Code: S1.jsonl: " + std::string(editedNote),
                "Claude Code: S2.jsonl: Configuration error: Stored transcript was edited. Keep it and review the "
                "changed source manually."}));
  EXPECT_EQ(readFixtureFile(notePath(parent)), edited);
  EXPECT_EQ(transcript(other.transcriptID), changed);
  EXPECT_EQ(row("S1").revisionID, parent.revisionID);
}

TEST_F(CollectorTest, ANoteThatDiffersFromItsSnapshotOnlyInTheMetadataBlockIsNotAnEdit) {
  writeSessions();
  collect();
  const AgentArchiveEntry parent = row("S1");
  // As a refresh stopped between rewriting the note and its snapshot leaves them.
  std::string note = readFixtureFile(notePath(parent));
  note.replace(note.find("chat_kind: conversation"), 23, "chat_kind: subagent");
  writeFixtureFile(notePath(parent), note);

  writeFixtureFile(input / "S1.jsonl", sessionFile("S1", 6, "parent"));
  const AgentCollectionReport report = collect();
  EXPECT_TRUE(report.errors.empty()) << report.errors.front();
  EXPECT_EQ(report.imported, 1);
  EXPECT_NE(readFixtureFile(notePath(parent)).find("chat_kind: conversation"), std::string::npos);
}

// Only the digest of a retired original is left, so its hierarchy cannot be derived again: a Codex
// thread's parent is in the thread itself.
TEST_F(CollectorTest, AChatWhoseOriginalWasRetiredKeepsItsHierarchyWhenRestored) {
  writeFixtureFile(input / "t1.json", R"({"id":"t1","turns":[{"items":[{"type":"agentMessage","text":"Lead"}]}]})");
  writeFixtureFile(input / "t2.json", R"({"id":"t2","parentThreadId":"t1",)"
                                      R"("turns":[{"items":[{"type":"agentMessage","text":"Help"}]}]})");
  const AgentTranscriptSource codex = source(AgentTranscriptProvider::codex);
  collect({codex});
  const AgentArchiveEntry child = row("t2");
  ASSERT_EQ(hierarchyOf(child).parentConversationID, "t1");
  const fs::path original = store / "agent-imports" / child.transcriptID.text() / (child.revisionID + ".source");
  const Sha256Digest digest = sha256(readFixtureFile(original));
  writeFixtureFile(fs::path(original.string() + ".retired-sha256"),
                   std::string(reinterpret_cast<const char*>(digest.data()), digest.size()));
  fs::remove(original);
  fs::remove(notePath(child));
  fs::last_write_time(input / "t2.json", fs::last_write_time(input / "t2.json") + std::chrono::seconds(10));

  const AgentCollectionReport report = collect({codex});
  EXPECT_TRUE(report.errors.empty()) << report.errors.front();
  EXPECT_EQ(report.exported, 1);
  EXPECT_EQ(row("t2").hierarchy, child.hierarchy);
  EXPECT_EQ(provenanceOf(transcript(child.transcriptID)).hierarchy, child.hierarchy);
}

TEST_F(CollectorTest, ADeletedNoteIsWrittenAgainWithoutANewRevision) {
  writeSessions();
  collect();
  const AgentArchiveEntry parent = row("S1");
  fs::remove(notePath(parent));
  fs::last_write_time(input / "S1.jsonl", fs::last_write_time(input / "S1.jsonl") + std::chrono::seconds(10));

  const AgentCollectionReport report = collect();
  EXPECT_EQ(report, (AgentCollectionReport{.imported = 0, .unchanged = 2, .exported = 1, .skipped = 0, .errors = {}}));
  EXPECT_EQ(row("S1").revisionID, parent.revisionID);
  EXPECT_TRUE(fs::exists(notePath(parent)));
}

TEST_F(CollectorTest, ANoteTheRowNoLongerNamesIsOverwrittenOnlyWhenTheCollectorWroteIt) {
  writeSessions();
  collect();
  const AgentArchiveEntry parent = row("S1");
  ArchiveManifest rows = manifest();
  const std::size_t position = rows.find("claude-code", "S1").value_or(0);
  AgentArchiveEntry lost = rows[position];
  lost.exportedLocation.reset();
  lost.exportedSnapshot.reset();
  rows.replace(position, lost);
  rows.save(store / "agent-imports" / "manifest.json");
  const std::string edited = readFixtureFile(notePath(parent)) + "\nMine.\n";
  writeFixtureFile(notePath(parent), edited);

  EXPECT_EQ(collect().errors,
            std::vector<std::string>{"Claude Code: S1.jsonl: Configuration error: The note in this chat's place was "
                                     "not written by this library or was edited since, so it was kept. Move it "
                                     "elsewhere to collect the chat: " +
                                     notePath(parent).string()});
  EXPECT_EQ(readFixtureFile(notePath(parent)), edited);
}

TEST_F(CollectorTest, ARowOfAManyConversationFileIsStampedOnlyOnceTheWholeFileSucceeded) {
  const auto conversation = [](const std::string& id, const std::string& text) {
    return R"({"uuid":")" + id + R"(","name":"Chat )" + id + R"(","chat_messages":[{"sender":"human","text":")" + text +
           R"("}]})";
  };
  writeFixtureFile(input / "one.json", "[" + conversation("x", "first") + "]");
  AgentTranscriptSource source = this->source(AgentTranscriptProvider::claude);
  collect({source});
  const AgentArchiveEntry x = row("x");
  fs::remove(notePath(x));
  Transcript edited = transcript(x.transcriptID);
  edited.updatedAt = edited.updatedAt + 60;
  JSONFileStore(store).save(edited);

  // y is stored, then x, whose note must be written again, fails on its edited transcript: the file
  // must be read again next time.
  writeFixtureFile(input / "two.json", "[" + conversation("y", "second") + "," + conversation("x", "first") + "]");
  fs::remove(input / "one.json");
  const AgentCollectionReport report = collect({source});
  ASSERT_EQ(report.errors.size(), 1U);
  EXPECT_TRUE(report.errors[0].starts_with("Claude account export: two.json: ")) << report.errors[0];
  EXPECT_EQ(report.imported, 1);
  EXPECT_FALSE(row("y").inputBytes.has_value());
}

TEST_F(CollectorTest, SourceProblemsBecomeMessagesAndStatuses) {
  writeFixtureFile(input / "S1.jsonl", sessionFile("S1", 2));
  AgentTranscriptSource noDestination = source();
  noDestination.destinationPath.clear();
  AgentTranscriptSource libraryOnly = noDestination;
  libraryOnly.storage = TranscriptStorageMode::tessarynOnly;
  AgentTranscriptSource overlapping = source(AgentTranscriptProvider::claude);
  overlapping.destinationPath = (input / "notes").string();
  AgentTranscriptSource disabled = source(AgentTranscriptProvider::grok);
  disabled.enabled = false;

  const AgentCollectionReport report = collect({noDestination, libraryOnly, overlapping, disabled});
  EXPECT_EQ(report.errors, (std::vector<std::string>{
                               "Claude Code: choose an input and destination folder.",
                               "Claude account export: input, destination, and transcript store must not overlap."}));
  EXPECT_EQ(report.imported, 1);
  const AgentCollectionHistory history = AgentCollectionHistory::load(store);
  ASSERT_EQ(history.sources.size(), 2U);  // one per provider and input path; the later source wins
  EXPECT_EQ(history.sources[0].provider, AgentTranscriptProvider::claudeCode);
  EXPECT_EQ(history.sources[0].imported, 1);
  EXPECT_TRUE(history.sources[0].lastSuccessAt.has_value());
  EXPECT_EQ(history.sources[1].errorCount, 1);
  EXPECT_FALSE(history.sources[1].lastSuccessAt.has_value());
}

TEST_F(CollectorTest, AFolderOfMoreThanTenThousandFilesIsNotReadAndStatusesKeepFiftyErrors) {
  for (int index = 0; index < 9'940; ++index) writeFixtureFile(input / "other" / (std::to_string(index) + ".json"), "");
  for (int index = 0; index < 60; ++index) writeFixtureFile(input / (std::to_string(index) + ".jsonl"), "[]\n");
  writeFixtureFile(input / ".hidden" / "x.jsonl", "");
  const AgentCollectionReport exactly = collect();
  EXPECT_EQ(exactly.errors.size(), 60U);
  const AgentSourceCollectionStatus status = AgentCollectionHistory::load(store).sources.at(0);
  EXPECT_EQ(status.errorCount, 60);
  EXPECT_EQ(status.errors.size(), 50U);

  writeFixtureFile(input / "one-more.json", "");
  EXPECT_EQ(collect().errors,
            std::vector<std::string>{"Claude Code: input exceeds 10,000 files; choose a narrower folder."});
}

TEST_F(CollectorTest, LibraryOnlySourcesSkipFilesWhoseTranscriptAndOriginalAreInPlace) {
  AgentTranscriptSource libraryOnly = source();
  libraryOnly.storage = TranscriptStorageMode::tessarynOnly;
  writeFixtureFile(input / "S1.jsonl", sessionFile("S1", 2));
  EXPECT_EQ(collect({libraryOnly}).imported, 1);
  EXPECT_TRUE(fs::is_empty(notes));
  replaceKeepingStamp(input / "S1.jsonl", std::string(fs::file_size(input / "S1.jsonl"), '!'));
  EXPECT_EQ(collect({libraryOnly}).unchanged, 1);

  // A missing transcript cannot be rebuilt for a chat that has no note.
  writeFixtureFile(input / "S1.jsonl", sessionFile("S1", 2));
  fs::remove(store / "transcripts" / (row("S1").transcriptID.text() + ".json"));
  EXPECT_EQ(collect({libraryOnly}).errors,
            std::vector<std::string>{"Claude Code: S1.jsonl: Transcript not found: " + row("S1").transcriptID.text()});
}

TEST_F(CollectorTest, LowDiskSpacePausesTheRunBeforeTheFirstFile) {
  writeFixtureFile(input / "S1.jsonl", sessionFile("S1", 2));
  space.set((std::uint64_t{2} << 30) - 1);
  const AgentCollectionReport report = collect({source(), source(AgentTranscriptProvider::claude)});
  EXPECT_EQ(report.errors, std::vector<std::string>{"Collection paused: less than 2 GiB of local storage is "
                                                    "available. Existing notes were kept."});
  EXPECT_EQ(AgentCollectionHistory::load(store).sources.size(), 1U);
  EXPECT_FALSE(fs::exists(store / "agent-imports" / "manifest.json"));
}

TEST_F(CollectorTest, OnlyTheLeaseAndAnUnreadableManifestStopARun) {
  {
    const auto lease = AgentCollectionLease::acquire(store / "agent-imports");
    EXPECT_THROW(collect(), AgentCollectionLockError);
  }
  writeFixtureFile(store / "agent-imports" / "manifest.json", "not json");
  writeFixtureFile(input / "S1.jsonl", sessionFile("S1", 2));
  EXPECT_ANY_THROW(collect());
  EXPECT_FALSE(fs::exists(store / "transcripts"));
}

// The metadata refresh at the end of a run works from the rows of the file: a row whose save failed
// is never written by the refresh behind the import's back.
TEST_F(CollectorTest, TheRefreshAfterAFailedManifestSaveReadsTheFileAgain) {
  writeFixtureFile(input / "S1.jsonl", sessionFile("S1", 2));
  collect();
  const ArchiveManifest before = manifest();
  writeFixtureFile(input / "S2.jsonl", sessionFile("S2", 2));
  AgentCollectionReport report;
  {
    testing::FailingDisk disk(store / "agent-imports");
    // The first rename puts S2's original in place, the second its row in the manifest.
    disk.arm({.call = testing::DiskCall::rename, .ordinal = 2, .error = EIO});
    report = collect();
    EXPECT_TRUE(disk.hasFailed());
  }
  ASSERT_EQ(report.errors.size(), 1U);
  EXPECT_TRUE(report.errors.front().starts_with("Claude Code: S2.jsonl: ")) << report.errors.front();
  EXPECT_NE(report.errors.front().find("manifest.json"), std::string::npos) << report.errors.front();
  EXPECT_EQ(manifest().rows(), before.rows());
}

TEST_F(CollectorTest, FilesThatAreRefusedAreReportedOneByOne) {
  writeFixtureFile(input / "empty.jsonl", "");
  writeFixtureFile(input / "broken.jsonl", "{not json}\n" + sessionLine("S9", "user", "hi"));
  writeFixtureFile(input / "ignored.json", "{}");
  fs::create_symlink(input / "broken.jsonl", input / "link.jsonl");
  const AgentCollectionReport report = collect();
  EXPECT_EQ(report.skipped, 1);
  EXPECT_EQ(report.errors, std::vector<std::string>{"Claude Code: broken.jsonl: Configuration error: A transcript "
                                                    "JSONL line is invalid. The source was not imported."});
}

}  // namespace
}  // namespace tessaryn
