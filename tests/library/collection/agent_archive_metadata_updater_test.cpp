#include "tessaryn/library/collection/agent_archive_metadata_updater.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "collection_fixture.hpp"
#include "support/disk/failing_disk.hpp"
#include "support/error_message.hpp"
#include "tessaryn/foundation/core/sha256.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"

namespace tessaryn {
namespace {

using testing::CollectionFixture;
using testing::hierarchyOf;
using testing::notePath;
using testing::provenanceOf;
using testing::readFixtureFile;
using testing::sessionFile;
using testing::writeFixtureFile;
namespace fs = std::filesystem;
namespace Updater = AgentArchiveMetadataUpdater;

const Uuid parentID = *Uuid::parse("0D4C39A2-0B8E-4A55-9F3A-6B1F2A2C0E11");
const Uuid rootID = *Uuid::parse("1D4C39A2-0B8E-4A55-9F3A-6B1F2A2C0E11");

std::string blockFailure(std::string_view note) {
  return testing::errorMessageOf([&] { Updater::applyMetadataBlock(note, {}, "claude-code"); }, "no failure");
}

TEST(NoteMetadataBlock, IsWrittenLastInTheFrontMatterAndReplacedWhereverItStood) {
  const std::string note = "---\ntitle: A\nsource: x\n---\n\n# A\nbody\n";
  const std::string once = Updater::applyMetadataBlock(note, {}, "claude-code");
  EXPECT_EQ(once,
            "---\ntitle: A\nsource: x\n# tessaryn-agent-metadata:start\nchat_kind: conversation\n"
            "# tessaryn-agent-metadata:end\n---\n\n# A\nbody\n");

  AgentChatHierarchy subagent;
  subagent.kind = AgentChatKind::subagent;
  subagent.parentConversationID = "S1";
  subagent.parentTranscriptID = parentID;
  subagent.rootTranscriptID = rootID;
  subagent.role = "explorer";
  subagent.path = "a/b";
  const std::string moved =
      "---\ntitle: A\n# tessaryn-agent-metadata:start\nchat_kind: conversation\n"
      "# tessaryn-agent-metadata:end\nsource: x\n---\nbody";
  const std::string replaced = Updater::applyMetadataBlock(moved, subagent, "claude-code");
  EXPECT_EQ(replaced,
            "---\ntitle: A\nsource: x\n# tessaryn-agent-metadata:start\nchat_kind: subagent\n"
            "parent_conversation_id: \"S1\"\nparent_transcript_id: " +
                parentID.text() + "\nparent_chat: \"[[agent-claude-code-" + parentID.text() +
                "]]\"\nroot_transcript_id: " + rootID.text() + "\nroot_chat: \"[[agent-claude-code-" + rootID.text() +
                "]]\"\nagent_role: \"explorer\"\nagent_path: \"a\\/b\"\n# tessaryn-agent-metadata:end\n"
                "---\nbody");
  EXPECT_EQ(Updater::applyMetadataBlock(replaced, subagent, "claude-code"), replaced);

  // In place, the same texts, and a second application tells that nothing changed.
  std::string inPlace = moved;
  EXPECT_TRUE(Updater::applyMetadataBlockInPlace(inPlace, subagent, "claude-code"));
  EXPECT_EQ(inPlace, replaced);
  EXPECT_FALSE(Updater::applyMetadataBlockInPlace(inPlace, subagent, "claude-code"));
  EXPECT_EQ(inPlace, replaced);
}

TEST(NoteMetadataBlock, RefusesNotesItCannotPlaceABlockIn) {
  const std::string noFrontMatter = "Note has no supported frontmatter. Its content was kept.";
  EXPECT_EQ(blockFailure("---\r\ntitle: A\r\n---\r\nbody"), noFrontMatter);
  EXPECT_EQ(blockFailure("---\n---\nbody"), noFrontMatter);
  EXPECT_EQ(blockFailure("---\ntitle: A\n---"), noFrontMatter);
  EXPECT_EQ(blockFailure("\xFF"), noFrontMatter);
  EXPECT_EQ(blockFailure("---\n# tessaryn-agent-metadata:start\nchat_kind: x\n---\nbody"),
            "Incomplete metadata block. The note was kept.");
  // Lookalikes are text of the user's.
  const std::string lookalike = "---\n# Tessaryn-agent-metadata:start\n# tessaryn-agent-metadata:start now\n---\n";
  EXPECT_NE(Updater::applyMetadataBlock(lookalike, {}, "x").find("# Tessaryn-agent-metadata:start\n"),
            std::string::npos);
}

class MetadataRefreshTest : public ::testing::Test, protected CollectionFixture {};

TEST_F(MetadataRefreshTest, ARepeatedRefreshWritesNothingAndEditedNotesKeepTheirEdits) {
  EXPECT_EQ(Updater::refresh(store, std::nullopt, options()), AgentMetadataUpdateReport{});

  writeFixtureFile(input / "S1.jsonl", sessionFile("S1", 2));
  collect();
  const AgentArchiveEntry row = this->row("S1");
  const fs::path manifestFile = store / "agent-imports" / "manifest.json";
  const auto written = fs::last_write_time(manifestFile);
  const AgentMetadataUpdateReport again = Updater::refresh(store, std::nullopt, options());
  EXPECT_EQ(again.unchanged, 1);
  EXPECT_EQ(again.updated, 0);
  EXPECT_EQ(fs::last_write_time(manifestFile), written);

  // A note edited below its front matter gets the new block and keeps the edit.
  const std::string note = readFixtureFile(notePath(row));
  writeFixtureFile(notePath(row), note + "\nMy remark.\n");
  ArchiveManifest rows = manifest();
  AgentArchiveEntry stale = rows[0];
  stale.metadataVersion.reset();
  rows.replace(0, stale);
  rows.save(manifestFile);
  const AgentMetadataUpdateReport edited = Updater::refresh(store, std::nullopt, options());
  EXPECT_EQ(edited.updated, 1);
  EXPECT_EQ(edited.editedNotesPreserved, 1);
  EXPECT_EQ(edited.notesUpdated, 0);  // the block was already right
  EXPECT_EQ(readFixtureFile(notePath(row)), note + "\nMy remark.\n");
  EXPECT_TRUE(fs::exists(store / "agent-imports" / row.transcriptID.text() / "before-metadata-v1.json.lzfse"));
}

// A backup that cannot be looked for may well be there: it is never written again over the
// original it keeps, and the chat reports the error.
TEST_F(MetadataRefreshTest, ABackupThatCannotBeLookedForIsKeptAndFailsItsChat) {
  writeFixtureFile(input / "S1.jsonl", sessionFile("S1", 2));
  collect();
  const AgentArchiveEntry row = this->row("S1");
  const fs::path chatFolder = store / "agent-imports" / row.transcriptID.text();
  for (const std::string_view name : {"before-metadata-v1.json.lzfse", "before-metadata-v1.note.lzfse"}) {
    SCOPED_TRACE(name);
    writeFixtureFile(chatFolder / "before-metadata-v1.json.lzfse", "earlier transcript");
    writeFixtureFile(chatFolder / "before-metadata-v1.note.lzfse", "earlier note");
    ArchiveManifest rows = manifest();
    AgentArchiveEntry stale = rows[0];
    stale.metadataVersion.reset();
    rows.replace(0, stale);
    rows.save(store / "agent-imports" / "manifest.json");

    AgentMetadataUpdateReport report;
    {
      testing::FailingDisk disk(store);
      disk.makeUnreadable(chatFolder / name, EIO);
      report = Updater::refresh(store, std::nullopt, options());
    }
    ASSERT_EQ(report.errors.size(), 1U);
    EXPECT_NE(report.errors.front().find(row.transcriptID.text()), std::string::npos) << report.errors.front();
    EXPECT_EQ(report.updated, 0);
    EXPECT_EQ(readFixtureFile(chatFolder / "before-metadata-v1.json.lzfse"), "earlier transcript");
    EXPECT_EQ(readFixtureFile(chatFolder / "before-metadata-v1.note.lzfse"), "earlier note");
  }
}

// A note that cannot be looked for is not passed over as if it were gone: its chat reports the error.
TEST_F(MetadataRefreshTest, ANoteThatCannotBeLookedForFailsItsChat) {
  writeFixtureFile(input / "S1.jsonl", sessionFile("S1", 2));
  collect();
  const AgentArchiveEntry row = this->row("S1");
  const std::string note = readFixtureFile(notePath(row));
  ArchiveManifest rows = manifest();
  AgentArchiveEntry stale = rows[0];
  stale.metadataVersion.reset();
  rows.replace(0, stale);
  rows.save(store / "agent-imports" / "manifest.json");
  AgentMetadataUpdateReport report;
  {
    testing::FailingDisk disk(notePath(row).parent_path());
    disk.makeUnreadable(notePath(row), EIO);
    report = Updater::refresh(store, std::nullopt, options());
  }
  ASSERT_EQ(report.errors.size(), 1U);
  EXPECT_NE(report.errors.front().find(row.transcriptID.text()), std::string::npos) << report.errors.front();
  EXPECT_EQ(report.updated, 0);
  EXPECT_EQ(readFixtureFile(notePath(row)), note);
}

TEST_F(MetadataRefreshTest, AManifestThatCannotBeLookedForIsAnError) {
  writeFixtureFile(input / "S1.jsonl", sessionFile("S1", 2));
  collect();
  testing::FailingDisk disk(store);
  disk.makeUnreadable(store / "agent-imports" / "manifest.json", EIO);
  EXPECT_THROW(Updater::refresh(store, std::nullopt, options()), fs::filesystem_error);
}

TEST_F(MetadataRefreshTest, AChainGetsItsRootAndABrokenNoteFailsOnlyItsChat) {
  writeFixtureFile(input / "S1.jsonl", sessionFile("S1", 2));
  writeFixtureFile(input / "S1" / "subagents" / "agent-a.jsonl", sessionFile("S1", 2, "child"));
  collect();
  const AgentArchiveEntry child = row("S1/subagent/agent-a.jsonl");
  const AgentArchiveEntry parent = row("S1");
  EXPECT_EQ(hierarchyOf(parent).rootTranscriptID, parent.transcriptID);
  EXPECT_FALSE(hierarchyOf(parent).parentTranscriptID.has_value());

  const std::string note = readFixtureFile(notePath(child));
  const std::string broken = note.substr(0, note.find("# tessaryn-agent-metadata:end")) +
                             note.substr(note.find("# tessaryn-agent-metadata:end") + 30);
  writeFixtureFile(notePath(child), broken);
  ArchiveManifest rows = manifest();
  for (std::size_t index = 0; index < rows.size(); ++index) {
    AgentArchiveEntry stale = rows[index];
    stale.metadataVersion.reset();
    rows.replace(index, stale);
  }
  rows.save(store / "agent-imports" / "manifest.json");

  const AgentMetadataUpdateReport report = Updater::refresh(store, std::set<std::string>{"claude-code"}, options());
  EXPECT_EQ(report.updated, 1);
  EXPECT_EQ(report.errors, std::vector<std::string>{"claude-code " + child.transcriptID.text() +
                                                    ": Configuration error: Incomplete metadata block. The note "
                                                    "was kept."});
  EXPECT_EQ(readFixtureFile(notePath(child)), broken);
}

// A retired original can no longer be read: its chat keeps the hierarchy its row holds, while a
// chat whose original is in place takes the one its names give again.
TEST_F(MetadataRefreshTest, OnlyARetiredOriginalKeepsTheHierarchyItsRowHolds) {
  writeFixtureFile(input / "S1.jsonl", sessionFile("S1", 2));
  writeFixtureFile(input / "S2.jsonl", sessionFile("S2", 2));
  collect();
  const AgentArchiveEntry retired = row("S1");
  const fs::path original = store / "agent-imports" / retired.transcriptID.text() / (retired.revisionID + ".source");
  const Sha256Digest digest = sha256(readFixtureFile(original));
  writeFixtureFile(fs::path(original.string() + ".retired-sha256"),
                   std::string(reinterpret_cast<const char*>(digest.data()), digest.size()));
  fs::remove(original);
  AgentChatHierarchy held;
  held.kind = AgentChatKind::subagent;
  held.parentConversationID = "elsewhere";
  held.role = "explorer";
  ArchiveManifest rows = manifest();
  for (std::size_t index = 0; index < rows.size(); ++index) {
    AgentArchiveEntry stale = rows[index];
    stale.metadataVersion.reset();
    stale.hierarchy = held;
    rows.replace(index, stale);
  }
  rows.save(store / "agent-imports" / "manifest.json");

  const AgentMetadataUpdateReport report = Updater::refresh(store, std::nullopt, options());
  EXPECT_EQ(report.errors, std::vector<std::string>{});
  EXPECT_EQ(report.updated, 2);
  AgentChatHierarchy kept = held;
  kept.rootTranscriptID = retired.transcriptID;
  EXPECT_EQ(row("S1").hierarchy, kept);
  EXPECT_EQ(provenanceOf(transcript(retired.transcriptID)).hierarchy, kept);
  const AgentArchiveEntry inPlace = row("S2");
  EXPECT_EQ(hierarchyOf(inPlace).kind, AgentChatKind::conversation);
  EXPECT_EQ(hierarchyOf(inPlace).rootTranscriptID, inPlace.transcriptID);
}

TEST_F(MetadataRefreshTest, CodexThreadsFindTheirParentsInTheirOwnMetadataAndTextHasNone) {
  writeFixtureFile(input / "t1.json", R"({"id":"t1","turns":[{"items":[{"type":"agentMessage","text":"Lead"}]}]})");
  writeFixtureFile(input / "t2.json", R"({"id":"t2","parentThreadId":"t1","agentRole":"worker",)"
                                      R"("turns":[{"items":[{"type":"agentMessage","text":"Help"}]}]})");
  writeFixtureFile(input / "notes.md", "# A Codex session kept as text\n");
  const AgentCollectionReport report = collect({source(AgentTranscriptProvider::codex)});
  EXPECT_TRUE(report.errors.empty()) << report.errors.front();
  EXPECT_EQ(report.imported, 3);
  const AgentChatHierarchy worker = hierarchyOf(row("t2"));
  EXPECT_EQ(worker.parentConversationID, "t1");
  EXPECT_EQ(worker.parentTranscriptID, row("t1").transcriptID);
  EXPECT_EQ(worker.role, "worker");
  EXPECT_EQ(hierarchyOf(row((input / "notes.md").string())).kind, AgentChatKind::conversation);
}

}  // namespace
}  // namespace tessaryn
