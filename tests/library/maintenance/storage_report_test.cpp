#include <gtest/gtest.h>

#include <string>

#include "tessaryn/foundation/json/coding_error.hpp"
#include "tessaryn/foundation/json/tessaryn_json.hpp"
#include "tessaryn/library/maintenance/report/transcript_storage_category.hpp"
#include "tessaryn/library/maintenance/report/transcript_storage_report.hpp"

namespace tessaryn {
namespace {

using Category = TranscriptStorageCategory;

constexpr const char* chat = "0F9D6E36-1C1A-4C55-9F6B-7D7A4A0C5B11";
constexpr const char* revision = "8A3C2B1D-5E4F-4A6B-8C7D-9E0F1A2B3C4D";

std::string under(const std::string& folder, const std::string& rest) { return folder + "/" + rest; }

TEST(StorageCategory, FilesEveryPathByItsComponents) {
  const std::string chatFolder = std::string("agent-imports/") + chat;
  const struct {
    std::string path;
    Category category;
  } cases[] = {
      {"", Category::other},
      {"///", Category::other},
      {"transcripts", Category::transcripts},
      {"/transcripts//2024/a.json", Category::transcripts},
      {"Transcripts/a.json", Category::other},
      {"sessions/x/audio.wav", Category::sessions},
      {"speakers/profiles.json", Category::profiles},
      {"search/passages/a-text.md", Category::searchDatabase},
      {"search/passages/c/a-text.md", Category::textPassages},
      {"search/passages/c/a-tool.md", Category::toolPassages},
      {"search/index/c/a-text.md", Category::searchDatabase},
      {"agent-imports", Category::other},
      {"agent-imports/manifest.json", Category::other},
      {under(chatFolder, std::string(revision) + ".source"), Category::sourceRevisions},
      {under(chatFolder, std::string(revision) + ".source.traw"), Category::sourceRevisions},
      {under(chatFolder, std::string(revision) + ".source.tparts/0000.frame"), Category::sourceRevisions},
      {under(chatFolder, std::string(revision) + ".source.tparts"), Category::other},
      {under(chatFolder, "before-metadata-v1.json.lzfse"), Category::migrationBackups},
      {under(chatFolder, "before-metadata-v1.note.lzfse"), Category::migrationBackups},
      {"agent-imports/not-a-uuid/before-metadata-v1.json.lzfse", Category::other},
      {under(chatFolder, std::string(revision) + ".export.md.lzfse"), Category::exportSnapshots},
      {under(chatFolder, "latest.export.md.lzfse"), Category::other},
      {"agent-imports/codex-history", Category::managedInputs},
      {"agent-imports/codex-history/2024/a.jsonl", Category::managedInputs},
      {"cleanup-history/plan.jsonl", Category::other},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.path);
    EXPECT_EQ(storageCategory(item.path), item.category);
  }
}

TEST(StorageCategory, HasItsTextsAndCodesAsItsName) {
  const auto categories = allStorageCategories();
  EXPECT_EQ(categories.front(), Category::transcripts);
  EXPECT_EQ(categories.back(), Category::other);
  EXPECT_EQ(title(Category::textPassages), "Search passages \u00B7 text");
  for (const auto category : categories) EXPECT_FALSE(advice(category).empty());
  EXPECT_EQ(TessarynJSON::decode<TranscriptStorageBucket>(
                R"({"category":"toolPassages","files":2,"logicalBytes":3,"allocatedBytes":4096})")
                .category,
            Category::toolPassages);
  EXPECT_THROW(TessarynJSON::decode<TranscriptStorageBucket>(
                   R"({"category":"ToolPassages","files":2,"logicalBytes":3,"allocatedBytes":4096})"),
               json::DecodingError);
}

TEST(StorageReport, OffersMeasuredKindsLargestFirst) {
  TranscriptStorageReport report;
  EXPECT_TRUE(report.opportunities().empty());
  EXPECT_EQ(report.totalAllocatedBytes(), 0);
  report.measuredCleanupBytes = {{"searchCache", 0}, {"olderSourceRevisions", 0}};
  EXPECT_TRUE(report.opportunities().empty());

  report.measuredCleanupBytes = {{"searchCache", 10},
                                 {"migrationBackups", 10},
                                 {"olderSourceRevisions", 30},
                                 {"unknownKind", 99},
                                 {"compressSources", -4}};
  const std::vector<TranscriptStorageOpportunity> expected{{TranscriptCleanupKind::olderSourceRevisions, 30},
                                                           {TranscriptCleanupKind::migrationBackups, 10},
                                                           {TranscriptCleanupKind::searchCache, 10}};
  EXPECT_EQ(report.opportunities(), expected);

  report.buckets = {{Category::transcripts, 1, 10, 4096}, {Category::other, 2, 5, 8192}};
  EXPECT_EQ(report.totalLogicalBytes(), 15);
  EXPECT_EQ(report.totalAllocatedBytes(), 12288);
}

TEST(StorageReport, RoundTripsAndRequiresEveryFieldButTheMeasuredBytes) {
  TranscriptStorageReport report;
  report.scannedAt = Date::fromSecondsSince1970(1714566896.5);
  report.options.duplicateSources = true;
  report.buckets = {{Category::sourceRevisions, 3, 300, 12288}};
  report.candidates = {{"old-source-revisions", "Older source revisions \u00B7 review required", 1, 100, 4096, true}};
  report.duplicates = {
      {"agent-imports/a", Category::sourceRevisions, 2, 100, 4096, {"agent-imports/a", "agent-imports/b"}}};
  report.roots = {"/library"};
  report.warnings = {"A folder could not be read. Totals may be incomplete."};

  const std::string text = TessarynJSON::encode(report);
  EXPECT_EQ(text.find("measuredCleanupBytes"), std::string::npos);
  EXPECT_EQ(TessarynJSON::decode<TranscriptStorageReport>(text), report);
  report.measuredCleanupBytes = {{"searchCache", 4096}};
  EXPECT_EQ(TessarynJSON::decode<TranscriptStorageReport>(TessarynJSON::encode(report)), report);

  std::string withoutWarnings = text;
  withoutWarnings.replace(withoutWarnings.find("\"warnings\""), 10, "\"elsewhere\"");
  EXPECT_THROW(TessarynJSON::decode<TranscriptStorageReport>(withoutWarnings), json::DecodingError);
}

}  // namespace
}  // namespace tessaryn
