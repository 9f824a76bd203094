// Input folders as users really have them: odd names, project files beside the sessions, huge
// histories, deep and unreadable folders. None of them may stop a source or grow the library.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "collection_fixture.hpp"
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

class HostileInputsTest : public ::testing::Test, protected CollectionFixture {};

TEST_F(HostileInputsTest, AClaudeCodeFolderCollectsOnlyItsSessionsAndNotTheProjectsFiles) {
  writeFixtureFile(input / "S1.jsonl", sessionFile("S1", 2));
  writeFixtureFile(input / "CLAUDE.md", "# How to build\nRun make.\n");
  writeFixtureFile(input / "todo.txt", "Fix the parser.\n");
  const AgentCollectionReport report = collect();
  EXPECT_EQ(report, (AgentCollectionReport{.imported = 1, .unchanged = 0, .exported = 1, .skipped = 0, .errors = {}}));
  EXPECT_EQ(manifest().rows().size(), 1U);
  EXPECT_EQ(entriesIn(notes), 1U);
}

}  // namespace
}  // namespace tessaryn
