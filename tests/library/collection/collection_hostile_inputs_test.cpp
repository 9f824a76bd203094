// Input folders as users really have them: odd names, project files beside the sessions, huge
// histories, deep and unreadable folders. None of them may stop a source or grow the library.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "collection_fixture.hpp"
#include "support/unprivileged_child.hpp"
#include "tessaryn/foundation/json/tessaryn_json.hpp"
#include "tessaryn/library/collection/agent_collection_history.hpp"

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
