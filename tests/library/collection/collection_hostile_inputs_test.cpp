// Input folders as users really have them: odd names, project files beside the sessions, huge
// histories, deep and unreadable folders. None of them may stop a source or grow the library.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "collection_fixture.hpp"
#include "support/nested_folders.hpp"
#include "support/unprivileged_child.hpp"
#include "tessaryn/foundation/json/tessaryn_json.hpp"
#include "tessaryn/library/collection/agent_collection_history.hpp"
#include "tessaryn/library/store/json_file_store.hpp"

namespace tessaryn {
namespace {

using testing::CollectionFixture;
using testing::sessionFile;
using testing::writeFixtureFile;
namespace fs = std::filesystem;

std::size_t entriesIn(const fs::path& folder) {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++count;
  return count;
}

class HostileInputsTest : public ::testing::Test, protected CollectionFixture {
 protected:
  // A run as a user for whom permission bits count; the fixture's home must be handed over first.
  AgentCollectionReport collectUnprivileged() const {
    return TessarynJSON::decode<AgentCollectionReport>(
        testing::runAsUnprivilegedUser([this] { return TessarynJSON::encode(collect()); }));
  }
};

TEST_F(HostileInputsTest, AClaudeCodeFolderCollectsOnlyItsSessionsAndNotTheProjectsFiles) {
  writeFixtureFile(input / "S1.jsonl", sessionFile("S1", 2));
  writeFixtureFile(input / "CLAUDE.md", "# How to build\nRun make.\n");
  writeFixtureFile(input / "todo.txt", "Fix the parser.\n");
  const AgentCollectionReport report = collect();
  EXPECT_EQ(report, (AgentCollectionReport{.imported = 1, .unchanged = 0, .exported = 1, .skipped = 0, .errors = {}}));
  EXPECT_EQ(manifest().rows().size(), 1U);
  EXPECT_EQ(entriesIn(notes), 1U);
}

// File names are bytes: a name that is not UTF-8 must still give its chat one stable key, or every
// run would store the chat again, and no message or status may carry the raw bytes.
TEST_F(HostileInputsTest, AFileNameThatIsNotUtf8GivesOneChatThatTheNextRunFindsUnchanged) {
  writeFixtureFile(input / "bad-\xff-name.jsonl", sessionFile("S1", 2));
  writeFixtureFile(input / "p\xfe" / "no-session.jsonl",
                   R"({"timestamp":"2024-05-01T12:00:00Z","message":{"role":"user","content":"hello"}})"
                   "\n");
  writeFixtureFile(input / "broken-\xfd.jsonl", "{not json}\n" + sessionFile("S3", 2));
  const std::vector<std::string> refused{
      "Claude Code: broken-\\xFD.jsonl: Configuration error: A transcript JSONL "
      "line is invalid. The source was not imported."};

  const AgentCollectionReport first = collect();
  EXPECT_EQ(first,
            (AgentCollectionReport{.imported = 2, .unchanged = 0, .exported = 2, .skipped = 0, .errors = refused}));
  const std::size_t transcripts = entriesIn(store / "transcripts");
  const std::size_t chatFolders = entriesIn(store / "agent-imports");
  EXPECT_EQ(row(input.string() + "/p\\xFE/no-session.jsonl").inputPath, input.string() + "/p\\xFE/no-session.jsonl");
  EXPECT_EQ(row("S1").inputPath, input.string() + "/bad-\\xFF-name.jsonl");

  const AgentCollectionReport second = collect();
  EXPECT_EQ(second,
            (AgentCollectionReport{.imported = 0, .unchanged = 2, .exported = 0, .skipped = 0, .errors = refused}));
  EXPECT_EQ(entriesIn(store / "transcripts"), transcripts);
  EXPECT_EQ(entriesIn(store / "agent-imports"), chatFolders);
  EXPECT_EQ(entriesIn(notes), 2U);
  const AgentCollectionHistory history = AgentCollectionHistory::load(store);
  ASSERT_EQ(history.sources.size(), 1U);
  EXPECT_EQ(history.sources.front().errors, refused);
}

// Written out, the byte FE reads as the four characters "\xFE": two files whose names differ only so
// must never become one chat, nor be counted as stored when one is not. The file whose name is
// UTF-8 keeps its key, as stored rows have it; the other is refused, naming both, run after run.
TEST_F(HostileInputsTest, AFileNameThatReadsAsAnotherOnceWrittenOutIsRefusedAndTheOtherKeepsItsKey) {
  const std::string withoutSession =
      R"({"timestamp":"2024-05-01T12:00:00Z","message":{"role":"user","content":"the first chat"}})"
      "\n";
  const std::string otherWithoutSession =
      R"({"timestamp":"2024-05-01T12:00:00Z","message":{"role":"user","content":"the other chat"}})"
      "\n";
  struct Case {
    const char* name;
    std::string odd;
    std::string plain;
  };
  const std::vector<Case> cases{{"without session IDs", withoutSession, otherWithoutSession},
                                {"with session IDs", sessionFile("S1", 2, "first"), sessionFile("S2", 2, "other")}};
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    fs::remove_all(input);
    fs::remove_all(store);
    fs::remove_all(notes);
    fs::create_directories(notes);
    writeFixtureFile(input / "chat-\xfe.jsonl", test.odd);
    writeFixtureFile(input / "chat-\\xFE.jsonl", test.plain);
    const std::vector<std::string> refused{
        "Claude Code: chat-\\xFE.jsonl: This name is not UTF-8 text and, written "
        "out, reads the same as the file " +
        input.string() + "/chat-\\xFE.jsonl. Rename one of the two files, then collect again."};

    EXPECT_EQ(collect(),
              (AgentCollectionReport{.imported = 1, .unchanged = 0, .exported = 1, .skipped = 0, .errors = refused}));
    ASSERT_EQ(manifest().rows().size(), 1U);
    EXPECT_EQ(manifest().rows().front().inputPath, input.string() + "/chat-\\xFE.jsonl");
    const Transcript stored = JSONFileStore(store).load(manifest().rows().front().transcriptID);
    EXPECT_NE(TessarynJSON::encode(stored).find("other"), std::string::npos);
    EXPECT_EQ(collect(),
              (AgentCollectionReport{.imported = 0, .unchanged = 1, .exported = 0, .skipped = 0, .errors = refused}));
    EXPECT_EQ(entriesIn(notes), 1U);
  }
}

// A note's row names its file, so a notes folder whose path is not UTF-8 is refused before any
// chat of its source is stored; the other sources go on and the status file is written.
TEST_F(HostileInputsTest, ANotesFolderWhosePathIsNotUtf8StopsOnlyItsSource) {
  writeFixtureFile(input / "S1.jsonl", sessionFile("S1", 2));
  const fs::path otherInput = home / "other";
  writeFixtureFile(otherInput / "S2.jsonl", sessionFile("S2", 2));
  AgentTranscriptSource odd = source();
  odd.destinationPath = (home / "notes-\xff").string();
  AgentTranscriptSource plain = source();
  plain.inputPath = otherInput.string();
  fs::create_directory(home / "notes-\xff");

  const AgentCollectionReport report = collect({odd, plain});
  EXPECT_EQ(report.errors,
            std::vector<std::string>{"Claude Code: choose a destination folder whose path is UTF-8 text."});
  EXPECT_EQ(report.imported, 1);
  EXPECT_EQ(entriesIn(home / "notes-\xff"), 0U);
  EXPECT_EQ(AgentCollectionHistory::load(store).sources.size(), 2U);
}

// Each NUL of a text export is stored as six characters: a 44 MiB export, within the 64 MiB that
// the source accepts, would make a transcript larger than the store reads back.
TEST_F(HostileInputsTest, AHistoryTooLargeToStoreFailsAloneAndLeavesNothingBehind) {
  writeFixtureFile(input / "huge.txt", std::string(std::size_t{44} << 20, '\0'));
  writeFixtureFile(input / "small.txt", "User: hello\n");
  const std::vector<std::string> refused{
      "ChatGPT account export: huge.txt: Configuration error: This transcript is too large for the library: its "
      "stored form would exceed 256 MiB, so it was not saved."};
  for (int run = 0; run < 2; ++run) {
    const AgentCollectionReport report = collect({source(AgentTranscriptProvider::chatgpt)});
    EXPECT_EQ(report.errors, refused);
    EXPECT_EQ(report.imported + report.unchanged, 1);
    EXPECT_EQ(entriesIn(store / "transcripts"), 1U) << "run " << run;
    EXPECT_EQ(manifest().rows().size(), 1U);
    EXPECT_EQ(JSONFileStore(store).list().size(), 1U);
  }
  // The chat folder of the one stored chat, the manifest, the status file and the lease's own files.
  std::size_t chatFolders = 0;
  for (const auto& entry : fs::directory_iterator(store / "agent-imports")) chatFolders += entry.is_directory() ? 1 : 0;
  EXPECT_EQ(chatFolders, 1U);
}

TEST_F(HostileInputsTest, NineteenThousandNestedFoldersBesideASessionAreCutAndTheSessionCollected) {
  constexpr std::size_t depth = 19'000;
  const testing::RaisedDescriptorLimit descriptors(depth + 200);
  if (!descriptors.isRaised()) GTEST_SKIP() << "the descriptor limit is too low";
  writeFixtureFile(input / "S1.jsonl", sessionFile("S1", 2));
  fs::create_directory(input / "deep");
  const testing::NestedFolders chain(input / "deep", depth);
  ASSERT_TRUE(chain.isWhole());
  EXPECT_EQ(collect(),
            (AgentCollectionReport{.imported = 1, .unchanged = 0, .exported = 1, .skipped = 0, .errors = {}}));
}

TEST_F(HostileInputsTest, AnUnreadableSubfolderIsPassedOverAndOnlyAnUnreadableInputStopsTheSource) {
  writeFixtureFile(input / "p1" / "S1.jsonl", sessionFile("S1", 2));
  writeFixtureFile(input / "p2" / "S2.jsonl", sessionFile("S2", 2));
  writeFixtureFile(input / "p3" / "S3.jsonl", sessionFile("S3", 2));
  testing::handToUnprivilegedUser(home.path());
  fs::permissions(input / "p2", fs::perms::none);
  EXPECT_EQ(collectUnprivileged(),
            (AgentCollectionReport{.imported = 2, .unchanged = 0, .exported = 2, .skipped = 0, .errors = {}}));

  fs::permissions(input, fs::perms::none);
  const AgentCollectionReport stopped = collectUnprivileged();
  ASSERT_EQ(stopped.errors.size(), 1U);
  EXPECT_TRUE(stopped.errors.front().starts_with("Claude Code: ")) << stopped.errors.front();
  EXPECT_NE(stopped.errors.front().find("Permission denied"), std::string::npos) << stopped.errors.front();
  EXPECT_EQ(AgentCollectionHistory::load(store).sources.at(0).errorCount, 1);
}

}  // namespace
}  // namespace tessaryn
