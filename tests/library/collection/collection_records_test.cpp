#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/temporary_folder.hpp"
#include "tessaryn/foundation/json/coding_error.hpp"
#include "tessaryn/foundation/json/tessaryn_json.hpp"
#include "tessaryn/library/collection/agent_collection_history.hpp"
#include "tessaryn/library/collection/agent_collection_lease.hpp"
#include "tessaryn/library/collection/agent_note_files.hpp"
#include "tessaryn/library/collection/archive_manifest.hpp"
#include "tessaryn/library/collection/collection_sources.hpp"

namespace tessaryn {
namespace {

using testing::readFixtureFile;
using testing::TemporaryFolder;
using testing::writeFixtureFile;
using LockKind = AgentCollectionLockError::Kind;

AgentArchiveEntry rowOf(std::string externalID, std::optional<std::string> inputPath = std::nullopt) {
  AgentArchiveEntry row;
  row.provider = "claude-code";
  row.externalID = std::move(externalID);
  row.transcriptID = Uuid::random();
  row.revisionID = Uuid::random().text();
  row.importedAt = Date::fromSecondsSince1970(1'700'000'000.25);
  row.inputPath = std::move(inputPath);
  return row;
}

std::optional<LockKind> lockFailure(const std::filesystem::path& folder) {
  try {
    const auto lease = AgentCollectionLease::acquire(folder);
  } catch (const AgentCollectionLockError& error) {
    return error.kind();
  }
  return std::nullopt;
}

TEST(ArchiveManifest, KeepsTheListCodingOfTheProductCoderWhileRowsChange) {
  TemporaryFolder folder;
  const auto file = folder / "manifest.json";
  ArchiveManifest manifest;
  manifest.save(file);
  EXPECT_EQ(readFixtureFile(file), TessarynJSON::encode(std::vector<AgentArchiveEntry>()));

  AgentArchiveEntry first = rowOf("session-a", "/in/a.jsonl");
  AgentChatHierarchy hierarchy;
  hierarchy.kind = AgentChatKind::subagent;
  hierarchy.role = "explorer";
  first.hierarchy = hierarchy;
  manifest.append(first);
  manifest.append(rowOf("session-b", "/in/b.jsonl"));
  AgentArchiveEntry moved = manifest[1];
  moved.inputPath = "/in/c.jsonl";
  manifest.replace(1, moved);
  manifest.save(file);

  EXPECT_EQ(readFixtureFile(file), TessarynJSON::encode(manifest.rows()));
  EXPECT_EQ(ArchiveManifest::load(file).rows(), manifest.rows());
  // Rows read from the file are written as they were read, beside one that changed since.
  ArchiveManifest loaded = ArchiveManifest::load(file);
  AgentArchiveEntry exported = loaded[0];
  exported.exportedLocation = "/notes/a.md";
  loaded.replace(0, exported);
  loaded.save(file);
  EXPECT_EQ(readFixtureFile(file), TessarynJSON::encode(loaded.rows()));
  EXPECT_EQ(ArchiveManifest::load(file).rows(), loaded.rows());
  EXPECT_TRUE(manifest.rowsOfInput("claude-code", "/in/b.jsonl").empty());
  EXPECT_EQ(manifest.rowsOfInput("claude-code", "/in/c.jsonl"), std::vector<std::size_t>{1});
  EXPECT_EQ(manifest.findTranscript(moved.transcriptID), 1U);
  // The index of an input's rows is the rule of `isRow`.
  for (const char* path : {"/in/a.jsonl", "/in/b.jsonl", "/in/c.jsonl"}) {
    std::vector<std::size_t> expected;
    for (std::size_t index = 0; index < manifest.size(); ++index) {
      if (isRow(manifest[index], AgentTranscriptProvider::claudeCode, path)) expected.push_back(index);
    }
    EXPECT_EQ(manifest.rowsOfInput("claude-code", path), expected) << path;
  }
}

// A note is in place where its folder, resolved, is the resolved destination, however the row
// writes the folder.
TEST(AgentNoteFiles, ANoteIsPresentOnlyWhereItsFolderResolvesToTheDestination) {
  TemporaryFolder folder;
  const std::filesystem::path destination = std::filesystem::canonical(folder.path()) / "notes";
  writeFixtureFile(destination / "a.md", "note");
  writeFixtureFile(destination / "deeper" / "b.md", "note");
  writeFixtureFile(folder / "elsewhere" / "c.md", "note");
  std::filesystem::create_directory_symlink(destination, folder / "notes-link");
  const struct {
    std::optional<std::string> location;
    bool present;
  } cases[] = {
      {(destination / "a.md").string(), true},
      {(folder / "notes-link" / "a.md").string(), true},
      {(destination / "deeper" / ".." / "a.md").string(), true},
      {(destination / "deeper" / "b.md").string(), false},
      {(folder / "elsewhere" / "c.md").string(), false},
      {(destination / "missing.md").string(), false},
      {"", false},
      {std::nullopt, false},
  };
  for (const auto& [location, present] : cases) {
    AgentArchiveEntry row = rowOf("session-a");
    row.exportedLocation = location;
    EXPECT_EQ(AgentNoteFiles::isNotePresent(row, destination), present) << location.value_or("(none)");
  }
}

// Rows that a failed save left ahead of the file are never taken for the file's.
TEST(ArchiveManifest, MatchesTheFileOnlyAsReadOrSavedSinceTheLastChange) {
  TemporaryFolder folder;
  const auto file = folder / "manifest.json";
  EXPECT_TRUE(ArchiveManifest::load(file).matchesFile()) << "no file is no rows";
  EXPECT_FALSE(ArchiveManifest().matchesFile());
  ArchiveManifest manifest = ArchiveManifest::load(file);
  manifest.append(rowOf("session-a"));
  EXPECT_FALSE(manifest.matchesFile());
  manifest.save(file);
  EXPECT_TRUE(manifest.matchesFile());
  EXPECT_TRUE(ArchiveManifest::load(file).matchesFile());

  AgentArchiveEntry changed = manifest[0];
  changed.exportedLocation = "/notes/a.md";
  manifest.replace(0, changed);
  EXPECT_FALSE(manifest.matchesFile());
  manifest.save(file);
  EXPECT_TRUE(manifest.matchesFile());
  EXPECT_THROW(manifest.save(folder / "missing" / "manifest.json"), std::exception);
  EXPECT_FALSE(manifest.matchesFile());
}

TEST(ArchiveManifest, FirstOfDuplicateRowsWinsAndOnlyRequiredKeysAreWritten) {
  TemporaryFolder folder;
  const auto file = folder / "manifest.json";
  writeFixtureFile(file, R"([
    {"provider":"claude","externalID":"x","transcriptID":"0D4C39A2-0B8E-4A55-9F3A-6B1F2A2C0E11",
     "revisionID":"r1","importedAt":"2024-05-01T12:00:00Z","exportedLocation":null,"unknown":1},
    {"provider":"claude","externalID":"x","transcriptID":"1D4C39A2-0B8E-4A55-9F3A-6B1F2A2C0E11",
     "revisionID":"r2","importedAt":"2024-05-01T12:00:00.5Z"}])");
  const ArchiveManifest manifest = ArchiveManifest::load(file);
  EXPECT_EQ(manifest.find("claude", "x"), 0U);
  EXPECT_FALSE(manifest[0].exportedLocation.has_value());
  EXPECT_EQ(TessarynJSON::encode(manifest[0]),
            "{\n  \"externalID\": \"x\",\n  \"importedAt\": \"2024-05-01T12:00:00.000Z\",\n  \"provider\": "
            "\"claude\",\n  \"revisionID\": \"r1\",\n  \"transcriptID\": \"0D4C39A2-0B8E-4A55-9F3A-6B1F2A2C0E11\"\n}");

  writeFixtureFile(file,
                   R"([{"provider":"claude","externalID":"x","transcriptID":"0D4C39A2-0B8E-4A55-9F3A-6B1F2A2C0E11",
     "revisionID":"r1","importedAt":"2024-05-01T12:00:00Z","inputBytes":"12"}])");
  EXPECT_THROW(ArchiveManifest::load(file), json::DecodingError);
  EXPECT_TRUE(ArchiveManifest::load(folder / "missing.json").rows().empty());
  // A manifest that cannot even be looked for is not a missing one: a run would save over it.
  std::filesystem::create_directory_symlink("loop", folder / "loop");
  EXPECT_THROW(ArchiveManifest::load(folder / "loop/manifest.json"), std::filesystem::filesystem_error);
}

TEST(AgentCollectionLease, OneHolderAtATimeAndLeftOverRecordsAreCleared) {
  TemporaryFolder folder;
  const auto imports = folder / "store" / "agent-imports";
  {
    const auto lease = AgentCollectionLease::acquire(imports);
    EXPECT_EQ(readFixtureFile(imports / "collect.lock"), AgentCollectionLease::ownerRecord());
    EXPECT_EQ(lockFailure(imports), LockKind::busy);
  }
  EXPECT_FALSE(std::filesystem::exists(imports / "collect.lock"));
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(imports)) ++entries;
  EXPECT_EQ(entries, 1U);  // the gate alone

  // A holder that crashed leaves its own record, and a gone older collector its pid.
  writeFixtureFile(imports / "collect.lock", AgentCollectionLease::ownerRecord());
  EXPECT_EQ(lockFailure(imports), std::nullopt);
  writeFixtureFile(imports / "collect.lock", "tessaryn-collection-v1 node 2147483600\n");
  EXPECT_EQ(lockFailure(imports), std::nullopt);
}

TEST(AgentCollectionLease, RecordsItCannotVouchForRefuseTheLease) {
  TemporaryFolder folder;
  const auto imports = folder / "agent-imports";
  std::filesystem::create_directories(imports);
  const auto record = imports / "collect.lock";
  const std::vector<std::pair<std::string, LockKind>> cases = {
      {"tessaryn-collection-v1 node " + std::to_string(::getpid()) + "\n", LockKind::busy},
      {"tessaryn-collection-v1 node 0\n", LockKind::unavailable},
      {"tessaryn-collection-v1 node x\n", LockKind::unavailable},
      {"", LockKind::unavailable},
      {std::string(65, 'a'), LockKind::unavailable},
      {"someone else\n", LockKind::unavailable},
  };
  for (const auto& [text, kind] : cases) {
    writeFixtureFile(record, text);
    EXPECT_EQ(lockFailure(imports), kind) << text;
    EXPECT_TRUE(std::filesystem::exists(record));
  }
  std::filesystem::remove(record);
  std::filesystem::create_directory(record);
  EXPECT_EQ(lockFailure(imports), LockKind::legacy);
  std::filesystem::remove(record);
  std::filesystem::create_symlink("/nowhere", record);
  EXPECT_EQ(lockFailure(imports), LockKind::unavailable);
  std::filesystem::remove(record);

  std::filesystem::create_hard_link(imports / ".collection-gate", folder / "second-link");
  EXPECT_EQ(lockFailure(imports), LockKind::unavailable);
}

TEST(AgentCollectionHistory, UpsertMovesTheSourceLastAndTheFileIsPrivate) {
  TemporaryFolder folder;
  std::filesystem::create_directories(folder / "agent-imports");
  AgentCollectionHistory history;
  const auto status = [](AgentTranscriptProvider provider, std::string path, std::int64_t imported) {
    AgentSourceCollectionStatus result;
    result.provider = provider;
    result.inputPath = std::move(path);
    result.imported = imported;
    return result;
  };
  history.upsert(status(AgentTranscriptProvider::grok, "/a", 1));
  history.upsert(status(AgentTranscriptProvider::grok, "/b", 2));
  history.upsert(status(AgentTranscriptProvider::grok, "/a", 3));
  ASSERT_EQ(history.sources.size(), 2U);
  EXPECT_EQ(history.sources[1].imported, 3);
  EXPECT_EQ(history.status(AgentTranscriptProvider::grok, "/b")->imported, 2);
  EXPECT_EQ(history.status(AgentTranscriptProvider::copilot, "/b"), nullptr);

  history.save(folder.path());
  struct stat file{};
  ASSERT_EQ(::stat((folder / "agent-imports" / "collection-status.json").c_str(), &file), 0);
  EXPECT_EQ(file.st_mode & 0777, 0600U);
  EXPECT_EQ(AgentCollectionHistory::load(folder.path()), history);
  EXPECT_EQ(readFixtureFile(folder / "agent-imports" / "collection-status.json").find("lastSuccessAt"),
            std::string::npos);
}

TEST(CollectionDiskSpace, PausesStrictlyBelowTwoGibibytes) {
  EXPECT_TRUE((CollectionDiskSpace{CollectionDiskSpace::pauseBytes - 1}).requiresPause());
  EXPECT_FALSE((CollectionDiskSpace{CollectionDiskSpace::pauseBytes}).requiresPause());
  EXPECT_TRUE((CollectionDiskSpace{CollectionDiskSpace::pauseBytes}).isLow());
  EXPECT_FALSE((CollectionDiskSpace{CollectionDiskSpace::lowSpaceBytes}).isLow());
}

}  // namespace
}  // namespace tessaryn
