#include "tessaryn/library/maintenance/report/transcript_storage_scan.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <string>

#include "support/disk/failing_disk.hpp"
#include "support/nested_folders.hpp"
#include "support/temporary_folder.hpp"
#include "tessaryn/foundation/core/cancelled.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/os/folder_walk.hpp"

namespace tessaryn {
namespace {

namespace fs = std::filesystem;
using Category = TranscriptStorageCategory;
using testing::writeFixtureFile;

constexpr const char* chat = "0F9D6E36-1C1A-4C55-9F6B-7D7A4A0C5B11";
constexpr const char* current = "8A3C2B1D-5E4F-4A6B-8C7D-9E0F1A2B3C4D";
constexpr const char* older = "11111111-2222-4333-8444-555555555555";
constexpr const char* snapshot = "AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE";

std::int64_t allocatedOf(const fs::path& path) {
  struct stat status{};
  ::lstat(path.c_str(), &status);
  return static_cast<std::int64_t>(status.st_blocks) * 512;
}

std::string manifestRow(const char* transcript, const char* revision) {
  return std::string(R"({"provider":"claudeCode","externalID":"c1","transcriptID":")") + transcript +
         R"(","revisionID":")" + revision + R"(","importedAt":"2024-05-01T12:00:00Z"})";
}

// A library with one imported chat: its current and one older original, a snapshot, a rollback
// copy, a transcript, search passages and a hard link into the search cache.
std::map<std::string, std::int64_t> measuredOf(const TranscriptStorageReport& report) {
  return report.measuredCleanupBytes.value_or(std::map<std::string, std::int64_t>{});
}

struct Library {
  testing::TemporaryFolder home{"home"};
  fs::path store = fs::weakly_canonical(home.path()) / "store";
  fs::path chatFolder = store / "agent-imports" / chat;
  AppConfig config;
  StorageScanContext context;

  Library() {
    context.environment = Environment::fromVariables({{"HOME", home.path().string()}});
    config.storePath = store.string();
    writeFixtureFile(store / "agent-imports/manifest.json", "[" + manifestRow(chat, current) + "]");
    writeFixtureFile(chatFolder / (std::string(current) + ".source"), std::string(5000, 'c'));
    writeFixtureFile(chatFolder / (std::string(older) + ".source"), std::string(7000, 'o'));
    writeFixtureFile(chatFolder / (std::string(snapshot) + ".export.md.lzfse"), std::string(300, 's'));
    writeFixtureFile(chatFolder / "before-metadata-v1.json.lzfse", std::string(9000, 'm'));
    writeFixtureFile(store / "transcripts/t.json", "{}");
    writeFixtureFile(store / "search/passages/c/a-text.md", std::string(100, 't'));
    writeFixtureFile(store / "search/passages/c/a-tool.md", std::string(6000, 'x'));
    writeFixtureFile(store / "search/index.sqlite", std::string(4000, 'i'));
    fs::create_hard_link(store / "search/index.sqlite", store / "search/index-copy.sqlite");
    fs::create_directory_symlink(home.path(), store / "loop");
  }

  const TranscriptStorageBucket* bucket(const TranscriptStorageReport& report, Category category) const {
    for (const auto& bucket : report.buckets) {
      if (bucket.category == category) return &bucket;
    }
    return nullptr;
  }
};

TEST(StorageScan, CountsEveryFileOnceByItsCategory) {
  Library library;
  std::vector<std::string> lines;
  library.context.progress = [&](const std::string& line) { lines.push_back(line); };
  const TranscriptStorageOptions all{true, true, true, true, true};
  const auto report = scanTranscriptStorage(library.config, {}, all, library.context);

  EXPECT_EQ(report.roots, (std::vector<std::string>{library.store.string()}));
  EXPECT_TRUE(report.warnings.empty()) << report.warnings.front();
  EXPECT_EQ(report.skippedSymlinks, 1);
  EXPECT_EQ(report.sharedLinkFiles, 1);
  EXPECT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "Scanned 0 files");

  const auto* sources = library.bucket(report, Category::sourceRevisions);
  ASSERT_NE(sources, nullptr);
  EXPECT_EQ(sources->files, 2);
  EXPECT_EQ(sources->logicalBytes, 12000);
  const auto* database = library.bucket(report, Category::searchDatabase);
  ASSERT_NE(database, nullptr);
  EXPECT_EQ(database->files, 2);
  EXPECT_EQ(database->logicalBytes, 8000);
  EXPECT_EQ(database->allocatedBytes, allocatedOf(library.store / "search/index.sqlite"));
  EXPECT_EQ(report.buckets.front().category, Category::transcripts);

  const fs::path olderFile = library.chatFolder / (std::string(older) + ".source");
  ASSERT_EQ(report.candidates.size(), 3U);
  EXPECT_EQ(report.candidates[0].id, "text-only");
  EXPECT_EQ(report.candidates[0].allocatedBytes, allocatedOf(library.store / "search/passages/c/a-tool.md"));
  EXPECT_EQ(report.candidates[1].id, "migration-backups");
  EXPECT_EQ(report.candidates[2].id, "old-source-revisions");
  EXPECT_EQ(report.candidates[2].files, 1);
  EXPECT_EQ(report.candidates[2].allocatedBytes, allocatedOf(olderFile));

  const auto measured = report.measuredCleanupBytes.value_or(std::map<std::string, std::int64_t>{});
  // The linked index counts in no single-link figure.
  EXPECT_EQ(measured.at("searchCache"), allocatedOf(library.store / "search/passages/c/a-text.md") +
                                            allocatedOf(library.store / "search/passages/c/a-tool.md"));
  EXPECT_EQ(measured.at("migrationBackups"), allocatedOf(library.chatFolder / "before-metadata-v1.json.lzfse"));
  EXPECT_EQ(measured.at("olderSourceRevisions"), allocatedOf(olderFile));
  EXPECT_TRUE(report.dryRun);
}

TEST(StorageScan, WithoutAManifestOffersNoOlderRevisions) {
  Library library;
  fs::remove(library.store / "agent-imports/manifest.json");
  const auto report = scanTranscriptStorage(library.config, {}, {false, true, true, false, false}, library.context);
  EXPECT_EQ(report.warnings, (std::vector<std::string>{"Current source revisions could not be verified. "
                                                       "Old-revision candidates were excluded."}));
  ASSERT_EQ(report.candidates.size(), 1U);
  EXPECT_EQ(report.candidates[0].id, "migration-backups");
  EXPECT_GT(report.candidates[0].allocatedBytes, 0);
  EXPECT_EQ(measuredOf(report).at("migrationBackups"), 0);
  EXPECT_EQ(measuredOf(report).at("olderSourceRevisions"), 0);
}

TEST(StorageScan, WarnsOfAChangedManifestAndAnUpdateUnderWay) {
  Library library;
  writeFixtureFile(library.store / "search/index.lock", "");
  int calls = 0;
  library.context.progress = [&](const std::string&) {
    if (++calls == 1) writeFixtureFile(library.store / "agent-imports/manifest.json", "[]");
  };
  const auto report = scanTranscriptStorage(library.config, {}, {}, library.context);
  EXPECT_EQ(report.warnings,
            (std::vector<std::string>{
                "Collection changed during the scan. Refresh the preview before making a storage decision.",
                "An index or collection update is active. These totals are a snapshot; refresh after it finishes."}));
  EXPECT_EQ(measuredOf(report).at("olderSourceRevisions"), 0);
  EXPECT_TRUE(report.candidates.empty());
}

// A lock that cannot be looked for may be held, so the totals are no more than a snapshot.
TEST(StorageScan, WarnsOfAnUpdateWhoseLockCannotBeLookedFor) {
  Library library;
  writeFixtureFile(library.store / "search/index.lock", "");
  testing::FailingDisk disk(library.store);
  disk.makeUnreadable(library.store / "search/index.lock", EIO);
  const auto report = scanTranscriptStorage(library.config, {}, {}, library.context);
  const std::string updateActive =
      "An index or collection update is active. These totals are a snapshot; refresh after it finishes.";
  EXPECT_EQ(std::ranges::count(report.warnings, updateActive), 1) << ::testing::PrintToString(report.warnings);
}

TEST(StorageScan, WalksEachFolderOnceAndRefusesAnExportFolderHoldingTheStore) {
  Library library;
  const fs::path notes = fs::weakly_canonical(library.home.path()) / "notes";
  writeFixtureFile(notes / "inner/a.md", "note");
  writeFixtureFile(notes / "b.md", "note");
  fs::create_directory_symlink(notes, library.home / "notes-link");
  library.config.destinations = {{"a", (notes / "inner").string(), "", std::nullopt},
                                 {"b", "~/notes-link", "", std::nullopt},
                                 {"c", library.store.string(), "", std::nullopt},
                                 {"d", (library.store / "transcripts").string(), "", std::nullopt}};
  const StorageScanFolders folders{library.home / "support", library.home / "notes-link"};
  auto report = scanTranscriptStorage(library.config, folders, {}, library.context);
  const fs::path support = fs::weakly_canonical(library.home / "support");
  // Folders that do not exist are listed all the same; the inner export folder gives way to its parent.
  EXPECT_EQ(report.roots, (std::vector<std::string>{library.store.string(), (support / "addons/local-search").string(),
                                                    (support / "client-config-backups").string(),
                                                    (support / "models").string(), notes.string()}));
  ASSERT_NE(library.bucket(report, Category::exports), nullptr);
  EXPECT_EQ(library.bucket(report, Category::exports)->files, 2);
  EXPECT_EQ(library.bucket(report, Category::activity), nullptr) << "an Activity folder that is a link is not walked";

  library.config.destinations = {{"a", library.home.path().string(), "", std::nullopt}};
  try {
    scanTranscriptStorage(library.config, {}, {}, library.context);
    ADD_FAILURE() << "a folder holding the store was scanned";
  } catch (const TessarynError& error) {
    EXPECT_EQ(error.message(), "A destination contains the transcript store. Choose separate folders before scanning.");
  }
}

// A disk that cannot tell an entry's properties costs that entry and a warning, not the scan.
TEST(StorageScan, GoesOnPastAnEntryWhosePropertiesCannotBeRead) {
  Library library;
  const auto whole = scanTranscriptStorage(library.config, {}, {}, library.context);
  ASSERT_NE(library.bucket(whole, Category::transcripts), nullptr);
  const auto* passages = library.bucket(whole, Category::toolPassages);
  ASSERT_NE(passages, nullptr);

  testing::FailingDisk disk(library.store);
  disk.makeUnreadable(library.store / "transcripts/t.json", EIO);
  const auto report = scanTranscriptStorage(library.config, {}, {}, library.context);
  EXPECT_EQ(report.warnings, std::vector<std::string>{"A file changed or could not be read. Refresh the preview."});
  EXPECT_EQ(library.bucket(report, Category::transcripts), nullptr);
  ASSERT_NE(library.bucket(report, Category::toolPassages), nullptr);
  EXPECT_EQ(library.bucket(report, Category::toolPassages)->files, passages->files);
  EXPECT_EQ(report.buckets.size(), whole.buckets.size() - 1);
}

// A folder nested past the walk's depth is not read, so the totals miss what it holds: the scan
// says so as it does for a folder that could not be read.
TEST(StorageScan, WarnsOfAFolderNestedTooDeepToBeRead) {
  Library library;
  fs::create_directory(library.store / "deep");
  const testing::NestedFolders chain(library.store / "deep", FolderWalkLimits{}.maximumDepth + 10);
  ASSERT_TRUE(chain.isWhole());
  const auto report = scanTranscriptStorage(library.config, {}, {}, library.context);
  EXPECT_EQ(report.warnings, std::vector<std::string>{"A folder could not be read. Totals may be incomplete."});
}

TEST(StorageScan, StopsWhenAsked) {
  Library library;
  std::stop_source source;
  source.request_stop();
  library.context.stop = source.get_token();
  EXPECT_THROW(scanTranscriptStorage(library.config, {}, {}, library.context), Cancelled);
}

}  // namespace
}  // namespace tessaryn
