// Items that earlier versions set aside in ".<uuid>.staging" folders on their way to the Trash, met
// by the runs that now hold the maintenance claim.

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "cleanup_fixture.hpp"
#include "tessaryn/library/collection/archive_manifest.hpp"
#include "tessaryn/library/maintenance/cleanup/transcript_cleanup_review.hpp"
#include "tessaryn/library/maintenance/exports/transcript_export_retirement.hpp"

namespace tessaryn {
namespace {

namespace fs = std::filesystem;
using testing::CleanupFixture;
using testing::readFixtureFile;
using testing::writeFixtureFile;

constexpr std::string_view firstStaging = ".0b1f6c2e-8c55-4d7e-a3c1-5f8e7d9a1b20.staging";
constexpr std::string_view secondStaging = ".1c2a7d3f-9d66-4e8f-b4d2-6a9f8e0b2c31.staging";

// Moves `item` into the staging folder `staging` beside it, as earlier versions did.
fs::path stage(const fs::path& item, std::string_view staging) {
  const fs::path folder = item.parent_path() / staging;
  fs::create_directory(folder);
  fs::rename(item, folder / item.filename());
  return folder / item.filename();
}

// The record that earlier versions kept in the claim while an item waited at its staged name.
void writeStagedRecord(const fs::path& store, const fs::path& item, const fs::path& stagedAs) {
  writeFixtureFile(store / "storage-cleanup.lock/staged.json",
                   R"({"item":")" + item.string() + R"(","stagedAs":")" + stagedAs.string() + R"("})");
}

std::string keptSentence(const fs::path& staged, const fs::path& place) {
  return "Kept " + staged.string() +
         ", which an earlier version set aside on its way to the Trash, because its place " + place.string() +
         " is taken. Move it back or to the Trash yourself.";
}

// Three chats exported as notes, then exports switched off.
struct RetiredLibrary : CleanupFixture {
  RetiredLibrary() {
    writeSession("S1", 4, "first");
    writeSession("S2", 3, "second");
    writeSession("S3", 5, "third");
    collect();
    for (const auto& name : filesBelow(notes)) exported.push_back(notes / name);
    config.meetingStorage = TranscriptStorageMode::tessarynOnly;
    if (!config.agentTranscripts) throw std::logic_error("The library collects no chats.");
    for (auto& source : config.agentTranscripts->sources) source.storage = TranscriptStorageMode::tessarynOnly;
  }

  std::vector<fs::path> exported;
};

// One note was staged when its run was killed, with the claim's record; another could not go back
// because its name was taken, and its record went. The next retirement puts the first back, keeps
// the second where it is and names it; what only looks like a staging folder is never touched.
TEST(StagedItems, ARetirementPutsBackWhatItCanAndNamesWhatItKeeps) {
  RetiredLibrary library;
  ASSERT_EQ(library.exported.size(), 3U);
  const fs::path& free = library.exported[0];
  const fs::path& taken = library.exported[1];
  const std::string freeNote = readFixtureFile(free);
  const std::string takenNote = readFixtureFile(taken);
  const fs::path stagedFree = stage(free, firstStaging);
  writeStagedRecord(library.store, free, stagedFree);
  const fs::path stagedTaken = stage(taken, secondStaging);
  writeFixtureFile(taken, "---\ntitle: written since\n---\n");
  // Hostile look-alikes: a link at a staging name, a name whose UUID is upper case, and one that is no UUID.
  writeFixtureFile(library.home / "outside/elsewhere.md", "outside");
  fs::create_symlink(library.home / "outside", library.notes / ".2d3b8e4a-0e77-4f90-85e3-7b0a9f1c3d42.staging");
  writeFixtureFile(library.notes / ".3E4C9F5B-1F88-4A01-96F4-8C1B0A2D4E53.staging/upper.md", "upper");
  writeFixtureFile(library.notes / ".not-a-uuid.staging/plain.md", "plain");

  const auto plan = reviewExportRetirement(library.config, library.context);
  const auto result = applyExportRetirement(plan, library.config, library.moveToTrash(), library.context);
  EXPECT_EQ(result.errors, std::vector<std::string>{keptSentence(stagedTaken, taken)});
  EXPECT_EQ(result.completed, plan.files);
  EXPECT_EQ(readFixtureFile(free), freeNote);
  EXPECT_FALSE(fs::exists(stagedFree.parent_path()));
  EXPECT_EQ(readFixtureFile(stagedTaken), takenNote);
  EXPECT_EQ(readFixtureFile(taken), "---\ntitle: written since\n---\n");
  EXPECT_EQ(readFixtureFile(library.home / "outside/elsewhere.md"), "outside");
  EXPECT_FALSE(fs::exists(library.notes / "elsewhere.md"));
  EXPECT_EQ(readFixtureFile(library.notes / ".3E4C9F5B-1F88-4A01-96F4-8C1B0A2D4E53.staging/upper.md"), "upper");
  EXPECT_EQ(readFixtureFile(library.notes / ".not-a-uuid.staging/plain.md"), "plain");
  EXPECT_FALSE(fs::exists(library.store / "storage-cleanup.lock"));

  // The kept copy is named again by every run that meets it, until someone moves it.
  const auto again = applyExportRetirement(reviewExportRetirement(library.config, library.context), library.config,
                                           library.moveToTrash(), library.context);
  EXPECT_EQ(again.errors, std::vector<std::string>{keptSentence(stagedTaken, taken)});
  EXPECT_EQ(readFixtureFile(stagedTaken), takenNote);
}

// An original staged in its chat's folder goes back there with a cleanup, and so does one whose
// record names it while its place is taken: then both the item and its record stay.
TEST(StagedItems, ACleanupPutsBackAnOriginalAndKeepsTheRecordOfOneItCannot) {
  CleanupFixture library;
  library.writeSession("S1", 4, "first");
  library.collect();
  library.writeSession("S1", 5, "first");
  library.collect();
  const auto rows = ArchiveManifest::load(library.store / "agent-imports/manifest.json").rows();
  ASSERT_EQ(rows.size(), 1U);
  const fs::path chat = library.store / "agent-imports" / rows.front().transcriptID.text();
  const fs::path older = [&] {
    for (const auto& entry : fs::directory_iterator(chat)) {
      const std::string name = entry.path().filename().string();
      if (name.ends_with(".source") && name != rows.front().revisionID + ".source") return entry.path();
    }
    return fs::path();
  }();
  ASSERT_FALSE(older.empty());
  const std::string bytes = readFixtureFile(older);
  const fs::path staged = stage(older, firstStaging);

  const auto review = [&] {
    return reviewCleanup(library.config, TranscriptCleanupKind::migrationBackups, std::nullopt, library.context);
  };
  const auto result = applyCleanup(review(), library.config, library.moveToTrash(), library.context);
  EXPECT_EQ(result.errors, std::vector<std::string>{});
  EXPECT_EQ(readFixtureFile(older), bytes);
  EXPECT_FALSE(fs::exists(staged.parent_path()));

  const fs::path stagedAgain = stage(older, secondStaging);
  writeStagedRecord(library.store, older, stagedAgain);
  writeFixtureFile(older, "taken");
  const auto kept = applyCleanup(review(), library.config, library.moveToTrash(), library.context);
  EXPECT_EQ(kept.errors, std::vector<std::string>{keptSentence(stagedAgain, older)});
  EXPECT_EQ(readFixtureFile(stagedAgain), bytes);
  EXPECT_TRUE(fs::exists(library.store / "storage-cleanup.lock/staged.json"));
}

}  // namespace
}  // namespace tessaryn
