// Runs that were interrupted, raced or handed damaged files never block or corrupt a chat.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "collection_fixture.hpp"
#include "support/disk/failing_disk.hpp"
#include "support/file_size_limit.hpp"
#include "tessaryn/library/collection/agent_collection_history.hpp"
#include "tessaryn/library/collection/archive_manifest.hpp"
#include "tessaryn/library/store/json_file_store.hpp"

namespace tessaryn {
namespace {

namespace fs = std::filesystem;
using testing::CollectionFixture;
using testing::notePath;
using testing::provenanceOf;
using testing::readFixtureFile;
using testing::sessionFile;
using testing::writeFixtureFile;

// A clock through which a test plays another writer: its `count`-th reading runs `action` first.
class ClockWithWriter final : public Clock {
 public:
  Date now() const override {
    if (++readings_ == count && action) action();
    return systemClock().now();
  }

  int count = 0;
  std::function<void()> action;

 private:
  mutable int readings_ = 0;
};

class MendedFaultsTest : public ::testing::Test, protected CollectionFixture {};

TEST_F(MendedFaultsTest, ATranscriptSavedJustBeforeARunStoppedDoesNotCountAsEdited) {
  writeFixtureFile(input / "S1.jsonl", sessionFile("S1", 2));
  collect();
  const AgentArchiveEntry before = row("S1");
  // The transcript of a newer revision was saved, and the run ended before its row.
  Transcript saved = transcript(before.transcriptID);
  saved.updatedAt = saved.updatedAt + 30;
  saved.agentProvenance = AgentTranscriptProvenance{.provider = "claude-code",
                                                    .conversationID = "S1",
                                                    .revisionID = Uuid::random().text(),
                                                    .importedAt = saved.updatedAt,
                                                    .hierarchy = std::nullopt};
  JSONFileStore(store).save(saved);

  writeFixtureFile(input / "S1.jsonl", sessionFile("S1", 4));
  const AgentCollectionReport report = collect();
  EXPECT_TRUE(report.errors.empty()) << report.errors.front();
  EXPECT_EQ(report.imported, 1);
  EXPECT_EQ(transcript(before.transcriptID).segments.size(), 4U);
}

TEST_F(MendedFaultsTest, ATranscriptChangedWhileItIsImportedIsKept) {
  writeFixtureFile(input / "S1.jsonl", sessionFile("S1", 2));
  collect();
  const Uuid id = row("S1").transcriptID;
  Transcript theirs = transcript(id);
  theirs.title = "Renamed by the user";

  // The second reading of the clock comes after the transcript was loaded and before it is written.
  ClockWithWriter clock;
  clock.count = 2;
  clock.action = [&] { JSONFileStore(store).save(theirs); };
  AgentCollectionOptions raced = options();
  raced.clock = &clock;
  writeFixtureFile(input / "S1.jsonl", sessionFile("S1", 4));
  const AgentCollectionReport report =
      AgentTranscriptCollector(raced).collect({.sources = {source()}, .enabled = true, .intervalMinutes = 60}, store);
  EXPECT_EQ(report.errors,
            std::vector<std::string>{"Claude Code: S1.jsonl: Configuration error: Stored transcript was edited. Keep "
                                     "it and review the changed source manually."});
  EXPECT_EQ(transcript(id).title, "Renamed by the user");
}

TEST_F(MendedFaultsTest, AnUnreadableStatusFileIsReplacedByTheNextRun) {
  writeFixtureFile(store / "agent-imports" / "collection-status.json", "{broken");
  writeFixtureFile(input / "S1.jsonl", sessionFile("S1", 2));
  EXPECT_EQ(collect().imported, 1);
  EXPECT_EQ(AgentCollectionHistory::load(store).sources.size(), 1U);
}

// A note that cannot be looked for may be edited: its chat fails and the note keeps its bytes.
TEST_F(MendedFaultsTest, ANoteThatCannotBeLookedForIsNotWrittenOver) {
  writeFixtureFile(input / "S1.jsonl", sessionFile("S1", 2));
  collect();
  const AgentArchiveEntry row = this->row("S1");
  const std::string edited = readFixtureFile(notePath(row)) + "\nMy own remark.\n";
  writeFixtureFile(notePath(row), edited);
  writeFixtureFile(input / "S1.jsonl", sessionFile("S1", 4));
  AgentCollectionReport report;
  {
    testing::FailingDisk disk(notePath(row).parent_path());
    disk.makeUnreadable(notePath(row), EIO);
    report = collect();
  }
  ASSERT_EQ(report.errors.size(), 1U);
  EXPECT_NE(report.errors.front().find("S1.jsonl"), std::string::npos) << report.errors.front();
  EXPECT_EQ(readFixtureFile(notePath(row)), edited);
  EXPECT_EQ(this->row("S1").revisionID, row.revisionID);
  EXPECT_EQ(transcript(row.transcriptID).segments.size(), 2U);

  // Once the note can be read again, it is seen for the edit it is.
  EXPECT_EQ(collect().errors, std::vector<std::string>{"Claude Code: S1.jsonl: Configuration error: Exported note "
                                                       "was edited. Keep it and review the changed source manually."});
}

TEST_F(MendedFaultsTest, ARowNamingAFileOutsideItsChatFolderFailsOnlyThatChat) {
  writeFixtureFile(input / "S1.jsonl", sessionFile("S1", 2));
  writeFixtureFile(input / "S2.jsonl", sessionFile("S2", 2));
  collect();
  const std::optional<Date> lastSuccess = AgentCollectionHistory::load(store).sources.at(0).lastSuccessAt;
  ASSERT_TRUE(lastSuccess.has_value());
  ArchiveManifest rows = manifest();
  AgentArchiveEntry damaged = rows[0];
  damaged.exportedSnapshot = "../../outside.lzfse";
  rows.replace(0, damaged);
  rows.save(store / "agent-imports" / "manifest.json");
  writeFixtureFile(input / damaged.inputPath.value_or("").substr(input.string().size() + 1),
                   sessionFile(damaged.externalID, 4));
  writeFixtureFile(input / "S3.jsonl", sessionFile("S3", 2));

  const AgentCollectionReport report = collect();
  const std::string sentence =
      "Configuration error: The archive manifest names a revision or snapshot outside the chat's folder. The chat "
      "was kept.";
  const std::string file = damaged.inputPath.value_or("").substr(input.string().size() + 1);
  EXPECT_EQ(report.errors, (std::vector<std::string>{"Claude Code: " + file + ": " + sentence,
                                                     "claude-code " + damaged.transcriptID.text() + ": " + sentence}));
  EXPECT_EQ(report.imported, 1);
  // The refresh's line names the provider, so it counts against the source and keeps its last success.
  const AgentSourceCollectionStatus status = AgentCollectionHistory::load(store).sources.at(0);
  EXPECT_EQ(status.errorCount, 2);
  EXPECT_EQ(status.errors.back(), report.errors.back());
  EXPECT_EQ(status.lastSuccessAt, lastSuccess);
  EXPECT_TRUE(AgentCollectionHistory::load(store).runErrors == std::vector<std::string>{report.errors.back()});
  EXPECT_EQ(provenanceOf(transcript(row("S3").transcriptID)).conversationID, "S3");
  EXPECT_FALSE(notePath(row("S3")).empty());
}

// The status row keeps at most fifty texts, the refresh's lines among them.
TEST_F(MendedFaultsTest, AStatusRowKeepsFiftyErrorsWithTheRefreshLinesCounted) {
  writeFixtureFile(input / "S1.jsonl", sessionFile("S1", 2));
  collect();
  ArchiveManifest rows = manifest();
  AgentArchiveEntry damaged = rows[0];
  damaged.exportedSnapshot = "../../outside.lzfse";
  rows.replace(0, damaged);
  rows.save(store / "agent-imports" / "manifest.json");
  for (int index = 0; index < 50; ++index) writeFixtureFile(input / (std::to_string(index) + ".jsonl"), "[]\n");

  const AgentCollectionReport report = collect();
  ASSERT_EQ(report.errors.size(), 51U);
  ASSERT_TRUE(report.errors.back().starts_with("claude-code "));
  const AgentSourceCollectionStatus status = AgentCollectionHistory::load(store).sources.at(0);
  EXPECT_EQ(status.errorCount, 51);
  EXPECT_EQ(status.errors, std::vector<std::string>(report.errors.begin(), report.errors.begin() + 50));
}

// An input file whose properties the disk cannot read is passed over, and the rest is collected.
TEST_F(MendedFaultsTest, AnInputFileWhosePropertiesCannotBeReadIsPassedOver) {
  writeFixtureFile(input / "p1" / "a.jsonl", sessionFile("A", 2));
  writeFixtureFile(input / "p1" / "b.jsonl", sessionFile("B", 2));
  testing::FailingDisk disk(input);
  disk.makeUnreadable(input / "p1" / "b.jsonl", EIO);
  const auto report = collect();
  EXPECT_TRUE(report.errors.empty()) << ::testing::PrintToString(report.errors);
  EXPECT_EQ(report.imported, 1);
}

// A write or build killed before its rename leaves a whole private chat under a hidden name. The
// next run, which holds the locks that every writer there holds, removes exactly those leftovers of
// the store's own writers, and nothing else that merely looks like one.
TEST_F(MendedFaultsTest, ARunRemovesTheTemporariesThatKilledWritesOfTheStoreLeft) {
  writeFixtureFile(input / "S1.jsonl", sessionFile("S1", 2));
  collect();
  const std::string id = manifest().rows().front().transcriptID.text();
  const std::string unique = "0b1f6c2e-8c55-4d7e-a3c1-5f8e7d9a1b20";
  const std::string upper = "0B1F6C2E-8C55-4D7E-A3C1-5F8E7D9A1B20";
  const std::vector<fs::path> left{store / "transcripts" / ("." + id + ".json." + unique + ".tmp"),
                                   store / "agent-imports" / (".manifest.json." + unique + ".tmp"),
                                   store / "agent-imports" / (".collection-status.json." + unique + ".tmp"),
                                   store / "agent-imports" / id / (".export.md.lzfse." + unique + ".tmp"),
                                   store / "agent-imports" / id / ("." + id + ".source." + unique + ".tmp"),
                                   store / "agent-imports" / id / (".raw-compress-" + upper),
                                   store / "agent-imports" / id / (".share-" + upper),
                                   store / "agent-imports" / id / (".share-recovery-" + upper),
                                   store / "agent-imports" / id / (".parts-" + upper) / "0000.frame",
                                   store / "agent-imports" / id / (".parts-" + upper) / "frame-count"};
  const std::vector<fs::path> kept{
      store / "transcripts" / (".notes.json." + unique + ".tmp"),
      store / "transcripts" / ("." + id + ".json.0B1F6C2E-8C55-4D7E-A3C1-5F8E7D9A1B20.tmp"),
      store / "agent-imports" / (".other.json." + unique + ".tmp"),
      store / "agent-imports" / (".raw-compress-" + upper),
      store / "agent-imports" / id / "kept.tmp",
      store / "agent-imports" / id / (".raw-compress-" + unique),
      store / "agent-imports" / id / (".raw-compress-" + upper + ".mine"),
      store / "agent-imports" / id / ("." + unique + ".staging") / (id + ".source"),
      store / "agent-imports" / id / (".parts-1B1F6C2E-8C55-4D7E-A3C1-5F8E7D9A1B20") / "deeper" / "0000.frame",
  };
  for (const fs::path& file : left) writeFixtureFile(file, "a private chat");
  for (const fs::path& file : kept) writeFixtureFile(file, "not a temporary of the store");
  const fs::path linked = store / "transcripts" / ("." + id + ".json.1b1f6c2e-8c55-4d7e-a3c1-5f8e7d9a1b20.tmp");
  fs::create_symlink(home / "elsewhere", linked);
  const fs::path linkedCopy = store / "agent-imports" / id / ".raw-compress-1B1F6C2E-8C55-4D7E-A3C1-5F8E7D9A1B20";
  fs::create_symlink(home / "elsewhere", linkedCopy);
  writeFixtureFile(home / "elsewhere", "outside");

  const AgentCollectionReport report = collect();
  EXPECT_EQ(report.errors, std::vector<std::string>{});
  EXPECT_EQ(report.unchanged, 1);
  for (const fs::path& file : left) EXPECT_FALSE(fs::exists(fs::symlink_status(file))) << file;
  EXPECT_FALSE(fs::exists(store / "agent-imports" / id / (".parts-" + upper)));
  for (const fs::path& file : kept) EXPECT_TRUE(fs::exists(file)) << file;
  EXPECT_TRUE(fs::is_symlink(linked));
  EXPECT_TRUE(fs::is_symlink(linkedCopy));
  EXPECT_EQ(readFixtureFile(home / "elsewhere"), "outside");
}

// A chat's transcript and original as a run leaves them when it stops before it writes the chat's
// row: the row is taken out of the manifest again.
class ChatStoppedBeforeItsRowTest : public MendedFaultsTest {
 protected:
  AgentTranscriptSource transcriptsOnly() const {
    AgentTranscriptSource chats = source();
    chats.storage = TranscriptStorageMode::tessarynOnly;
    return chats;
  }

  // Collects a new chat, then forgets its row; returns the row it had.
  AgentArchiveEntry collectAndForgetTheRow() {
    writeFixtureFile(input / "S1.jsonl", sessionFile("S1", 2));
    collect({transcriptsOnly()});
    const AgentArchiveEntry forgotten = row("S1");
    ArchiveManifest(std::vector<AgentArchiveEntry>{}).save(store / "agent-imports/manifest.json");
    return forgotten;
  }

  std::size_t storedTranscripts() const { return JSONFileStore(store).list().size(); }
  std::vector<std::string> originalsOf(const AgentArchiveEntry& chat) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(store / "agent-imports" / chat.transcriptID.text())) {
      const std::string name = entry.path().filename().string();
      if (name.ends_with(".source")) names.push_back(name);
    }
    return names;
  }
};

// The next run takes up the transcript and the original it finds, whether the chat is as it was or
// changed meanwhile: the library holds the chat once, under the row it now has.
TEST_F(ChatStoppedBeforeItsRowTest, TheNextRunStoresTheChatOnce) {
  for (const int lines : {2, 4}) {
    SCOPED_TRACE(lines);
    fs::remove_all(store);
    const AgentArchiveEntry forgotten = collectAndForgetTheRow();
    const Date createdAt = transcript(forgotten.transcriptID).createdAt;
    writeFixtureFile(input / "S1.jsonl", sessionFile("S1", lines));

    const AgentCollectionReport report = collect({transcriptsOnly()});
    EXPECT_EQ(report.errors, std::vector<std::string>{});
    EXPECT_EQ(report.imported, 1);
    EXPECT_EQ(manifest().size(), 1U);
    EXPECT_EQ(storedTranscripts(), 1U);
    const AgentArchiveEntry recorded = row("S1");
    EXPECT_EQ(recorded.transcriptID, forgotten.transcriptID);
    EXPECT_EQ(transcript(recorded.transcriptID).segments.size(), static_cast<std::size_t>(lines));
    EXPECT_EQ(transcript(recorded.transcriptID).createdAt, createdAt);
  }
}

TEST_F(ChatStoppedBeforeItsRowTest, AnUnchangedChatKeepsTheOneOriginalItHas) {
  const AgentArchiveEntry forgotten = collectAndForgetTheRow();
  collect({transcriptsOnly()});
  EXPECT_EQ(row("S1").revisionID, forgotten.revisionID);
  EXPECT_EQ(originalsOf(forgotten), std::vector<std::string>{forgotten.revisionID + ".source"});
}

// A run stopped after it stored the original of a new chat but before its transcript: the next run
// takes up that original, and the chat's folder holds one copy of it.
TEST_F(ChatStoppedBeforeItsRowTest, AnOriginalStoredBeforeItsTranscriptIsTakenUpAndNotStoredAgain) {
  const AgentArchiveEntry forgotten = collectAndForgetTheRow();
  fs::remove(store / "transcripts" / (forgotten.transcriptID.text() + ".json"));

  const AgentCollectionReport report = collect({transcriptsOnly()});
  EXPECT_EQ(report.errors, std::vector<std::string>{});
  EXPECT_EQ(report.imported, 1);
  EXPECT_EQ(storedTranscripts(), 1U);
  EXPECT_EQ(row("S1").revisionID, forgotten.revisionID);
  EXPECT_EQ(originalsOf(forgotten), std::vector<std::string>{forgotten.revisionID + ".source"});
}

// A run killed while it writes a new chat's original leaves no part of it under a revision's name:
// the next run stores the original once, whole, and the temporary goes.
TEST_F(ChatStoppedBeforeItsRowTest, AnOriginalCutOffInMidWriteIsNeverKeptBesideTheWholeOne) {
  const std::string chat = sessionFile("S1", 400);
  writeFixtureFile(input / "S1.jsonl", chat);
  ASSERT_TRUE(testing::killedInMidWrite(static_cast<rlim_t>(chat.size() / 2), [&] { collect({transcriptsOnly()}); }));

  const AgentCollectionReport report = collect({transcriptsOnly()});
  EXPECT_EQ(report.errors, std::vector<std::string>{});
  const AgentArchiveEntry recorded = row("S1");
  EXPECT_EQ(originalsOf(recorded), std::vector<std::string>{recorded.revisionID + ".source"});
  std::vector<std::string> hidden;
  for (const auto& entry : fs::directory_iterator(store / "agent-imports" / recorded.transcriptID.text()))
    if (entry.path().filename().string().starts_with('.')) hidden.push_back(entry.path().filename().string());
  EXPECT_EQ(hidden, std::vector<std::string>{});
}

// A link planted at a new chat's folder, whose name anyone can derive, is never written through:
// the chat is an error, and nothing of it lands where the link points.
TEST_F(ChatStoppedBeforeItsRowTest, ALinkAtANewChatsFolderIsNeverWrittenThrough) {
  const AgentArchiveEntry forgotten = collectAndForgetTheRow();
  const fs::path chatFolder = store / "agent-imports" / forgotten.transcriptID.text();
  fs::remove_all(chatFolder);
  fs::remove(store / "transcripts" / (forgotten.transcriptID.text() + ".json"));
  fs::create_directories(home / "elsewhere");
  fs::create_directory_symlink(home / "elsewhere", chatFolder);

  const AgentCollectionReport report = collect({transcriptsOnly()});
  EXPECT_EQ(report.imported, 0);
  ASSERT_EQ(report.errors.size(), 1U);
  EXPECT_NE(report.errors.front().find(chatFolder.string()), std::string::npos) << report.errors.front();
  EXPECT_TRUE(fs::is_empty(home / "elsewhere"));
  EXPECT_EQ(storedTranscripts(), 0U);
  EXPECT_EQ(manifest().size(), 0U);
}

// A folder planted at a new chat's folder, whose name anyone can derive, or one that an earlier
// build left open to others, holds the chat's original only once it is the chat's own: 0700.
TEST_F(ChatStoppedBeforeItsRowTest, AChatsFolderIsMadePrivateWhateverStoodThere) {
  for (const bool planted : {true, false}) {
    SCOPED_TRACE(planted ? "planted before the chat was first stored" : "an earlier chat's folder, grown");
    fs::remove_all(store);
    const AgentArchiveEntry forgotten = collectAndForgetTheRow();
    const fs::path chatFolder = store / "agent-imports" / forgotten.transcriptID.text();
    if (planted) {
      fs::remove_all(chatFolder);
      fs::remove(store / "transcripts" / (forgotten.transcriptID.text() + ".json"));
      fs::create_directory(chatFolder);
    } else {
      ArchiveManifest(std::vector{forgotten}).save(store / "agent-imports/manifest.json");
      writeFixtureFile(input / "S1.jsonl", sessionFile("S1", 4));
    }
    ::chmod(chatFolder.c_str(), 0777);

    const AgentCollectionReport report = collect({transcriptsOnly()});
    EXPECT_EQ(report.errors, std::vector<std::string>{});
    EXPECT_EQ(report.imported, 1);
    struct stat status{};
    ASSERT_EQ(::lstat(chatFolder.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0700U);
    EXPECT_TRUE(fs::exists(chatFolder / (row("S1").revisionID + ".source")));
  }
}

// What stands at the chat's transcript is taken up only while it is the collector's own: a
// transcript the user edited, or one of another chat, is kept as it is and the chat is an error.
TEST_F(ChatStoppedBeforeItsRowTest, ATranscriptThatIsNotTheCollectorsOwnIsNeverOverwritten) {
  const AgentArchiveEntry forgotten = collectAndForgetTheRow();
  const std::vector<std::function<void(Transcript&)>> changes{
      [](Transcript& edited) { edited.updatedAt = edited.updatedAt + 60; },
      [](Transcript& other) { other.agentProvenance->conversationID = "S2"; },
  };
  for (const auto& change : changes) {
    Transcript theirs = transcript(forgotten.transcriptID);
    theirs.title = "Kept by the user";
    change(theirs);
    JSONFileStore(store).save(theirs);

    const AgentCollectionReport report = collect({transcriptsOnly()});
    EXPECT_EQ(report.errors,
              std::vector<std::string>{"Claude Code: S1.jsonl: Configuration error: Stored transcript was edited. "
                                       "Keep it and review the changed source manually."});
    EXPECT_EQ(transcript(forgotten.transcriptID).title, "Kept by the user");
    EXPECT_EQ(storedTranscripts(), 1U);
    EXPECT_EQ(manifest().size(), 0U);
  }
}

}  // namespace
}  // namespace tessaryn
