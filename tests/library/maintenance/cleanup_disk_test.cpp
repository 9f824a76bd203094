#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "cleanup_fixture.hpp"
#include "support/disk/disk_fault_walk.hpp"
#include "support/temporary_folder.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/library/archive/raw_source_archive.hpp"
#include "tessaryn/library/maintenance/cleanup/transcript_cleanup_apply.hpp"
#include "tessaryn/library/maintenance/cleanup/transcript_cleanup_review.hpp"

namespace tessaryn {
namespace {

namespace fs = std::filesystem;
using Kind = TranscriptCleanupKind;
using testing::CleanupLibrary;
using testing::DiskCall;
using testing::DiskScenario;
using testing::escapedSlashes;
using testing::readFixtureFile;
using testing::walkEveryDiskFault;

bool sameInode(const fs::path& one, const fs::path& other) {
  struct stat first{};
  struct stat second{};
  return ::stat(one.c_str(), &first) == 0 && ::stat(other.c_str(), &second) == 0 && first.st_ino == second.st_ino &&
         first.st_dev == second.st_dev;
}

// A chat collected three times, its Trash a plain folder beside the library. Its originals are the
// sessions of 4, 5 and again 4 messages: two superseded, and the first identical to the current one.
class CleanupOnAFailingDisk : public ::testing::Test {
 protected:
  static fs::path chatFolderIn(const CleanupLibrary& library) {
    for (const auto& entry : fs::directory_iterator(library.store / "agent-imports")) {
      if (entry.is_directory()) return entry.path();
    }
    throw std::runtime_error("no chat folder");
  }

  // Every original of the chat by name, with the bytes it holds.
  static std::map<std::string, std::string> originalsIn(const CleanupLibrary& library) {
    std::map<std::string, std::string> originals;
    for (const auto& entry : fs::directory_iterator(chatFolderIn(library))) {
      const std::string name = entry.path().filename().string();
      if (name.ends_with(".source")) originals[name] = RawSourceArchive::storedData(entry.path());
    }
    return originals;
  }

  // Every file of the library and notes by path, other than what a cleanup itself writes.
  static std::map<fs::path, std::string> bystandersIn(const fs::path& folder) {
    std::map<fs::path, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      const fs::path relative = entry.path().lexically_relative(folder);
      const std::string top = relative.begin()->string();
      if (top == "trash" || !entry.is_regular_file()) continue;
      if (relative.string().find("cleanup-history") != std::string::npos) continue;
      files[relative] = readFixtureFile(entry.path());
    }
    return files;
  }

  void prepare(const fs::path& folder, Kind kind) {
    const CleanupLibrary library(folder);
    library.createFolders();
    for (const int messages : {4, 5, 4}) {
      library.writeSession("S1", messages);
      ASSERT_TRUE(library.collect().errors.empty());
    }
    originals_ = originalsIn(library);
    bystanders_ = bystandersIn(folder);
    review(folder, kind);
  }

  void review(const fs::path& folder, Kind kind) {
    const CleanupLibrary library(folder);
    plan_ = reviewCleanup(library.config, kind, std::nullopt, library.context);
  }

  void run(const fs::path& folder) const {
    const CleanupLibrary library(folder);
    const TranscriptCleanupResult result = [&] {
      try {
        return applyCleanup(plan_, library.config, library.moveToTrash(), library.context);
      } catch (const TessarynError& error) {
        // No other run is ever alive here: a disk that fails is to be reported as itself.
        EXPECT_EQ(error.message().find("already running"), std::string::npos) << error.message();
        throw;
      }
    }();
    if (!result.errors.empty()) throw std::runtime_error(result.errors.front());
    if (result.completed != std::ssize(plan_.selections)) throw std::runtime_error("items were left undone");
  }

  std::string journalOf(const fs::path& folder) const {
    const fs::path journal = CleanupLibrary(folder).store / "cleanup-history" / (plan_.id.text() + ".jsonl");
    return fs::exists(journal) ? readFixtureFile(journal) : "";
  }

  // Whether a journal line about the selection says `state`.
  static bool journalSays(const std::string& journal, const std::string& path, const std::string& state) {
    std::size_t line = 0;
    while (line < journal.size()) {
      const std::size_t end = journal.find('\n', line);
      const std::string text = journal.substr(line, end - line);
      if (text.find("\"path\":\"" + escapedSlashes(path) + "\"") != std::string::npos &&
          text.find("\"state\":\"" + state + "\"") != std::string::npos)
        return true;
      if (end == std::string::npos) break;
      line = end + 1;
    }
    return false;
  }

  // Every original reads back to its bytes, in the chat's folder or, moved there by the cleanup, in
  // the Trash; nothing else of the library changed; no temporary of the cleanup is left; and each
  // selection that took effect was journaled as started.
  void expectEarlierOrNew(const fs::path& folder) const {
    const CleanupLibrary library(folder);
    const fs::path chat = chatFolderIn(library);
    for (const auto& [name, bytes] : originals_) {
      if (fs::exists(chat / name)) {
        EXPECT_EQ(RawSourceArchive::storedData(chat / name), bytes) << name;
        continue;
      }
      bool trashed = false;
      for (const auto& entry : fs::directory_iterator(library.trash)) {
        if (!entry.path().filename().string().ends_with(name)) continue;
        trashed = true;
        EXPECT_EQ(RawSourceArchive::storedData(entry.path()), bytes) << name << " in the Trash";
      }
      EXPECT_TRUE(trashed) << name << " is lost";
    }
    for (const auto& [relative, bytes] : bystandersIn(folder)) {
      const auto earlier = bystanders_.find(relative);
      if (earlier == bystanders_.end()) {
        ADD_FAILURE() << "unexpected file " << relative;
      } else {
        EXPECT_EQ(bytes, earlier->second) << relative;
      }
    }
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      EXPECT_FALSE(entry.path().filename().string().starts_with(".share-")) << "left behind: " << entry.path();
    }
    expectJournaled(folder);
  }

  void expectJournaled(const fs::path& folder) const {
    const std::string journal = journalOf(folder);
    for (const auto& selection : plan_.selections) {
      const fs::path path = selection.file.path;
      const std::string relative = path.lexically_relative(plan_.root).generic_string();
      const bool done = selection.primary ? sameInode(path, selection.primary->path) : !fs::exists(path);
      if (done) {
        EXPECT_TRUE(journalSays(journal, relative, "started")) << relative << " was done unjournaled";
      } else {
        EXPECT_FALSE(journalSays(journal, relative, "complete")) << relative << " is journaled but not done";
      }
    }
  }

  void expectNew(const fs::path& folder) const {
    const std::string journal = journalOf(folder);
    for (const auto& selection : plan_.selections) {
      const fs::path path = selection.file.path;
      const std::string relative = path.lexically_relative(plan_.root).generic_string();
      if (selection.primary) {
        EXPECT_TRUE(sameInode(path, selection.primary->path)) << relative << " is not shared";
      } else {
        EXPECT_FALSE(fs::exists(path)) << relative << " is still in place";
      }
      EXPECT_TRUE(journalSays(journal, relative, "complete")) << relative;
    }
    const CleanupLibrary library(folder);
    const fs::path chat = chatFolderIn(library);
    for (const auto& [name, bytes] : originals_) {
      if (fs::exists(chat / name)) {
        EXPECT_EQ(RawSourceArchive::storedData(chat / name), bytes) << name;
      }
    }
  }

  DiskScenario scenarioOf(Kind kind) {
    return DiskScenario{
        .prepare = [this, kind](const fs::path& folder) { prepare(folder, kind); },
        .run = [this](const fs::path& folder) { run(folder); },
        .expectEarlierOrNew = [this](const fs::path& folder) { expectEarlierOrNew(folder); },
        .expectNew = [this](const fs::path& folder) { expectNew(folder); },
        .beforeRetry = [this, kind](const fs::path& folder) { review(folder, kind); },
    };
  }

  std::map<std::string, std::string> originals_;
  std::map<fs::path, std::string> bystanders_;
  TranscriptCleanupPlan plan_;  ///< The latest review.
};

TEST_F(CleanupOnAFailingDisk, RetiringOlderOriginalsLosesNothingCurrentAndARetryFinishes) {
  const auto counts = walkEveryDiskFault(scenarioOf(Kind::olderSourceRevisions));
  EXPECT_GE(counts[DiskCall::rename], 2) << "each original to the Trash";
  EXPECT_GE(counts[DiskCall::sync], 4) << "the journal's lines";
  EXPECT_GE(counts[DiskCall::makeFolder], 1) << "the maintenance claim";
}

TEST_F(CleanupOnAFailingDisk, SharingADuplicateOriginalLosesNothingAndARetryFinishes) {
  const auto counts = walkEveryDiskFault(scenarioOf(Kind::duplicateSources));
  EXPECT_GE(counts[DiskCall::link], 2) << "the recovery and the temporary";
  EXPECT_GE(counts[DiskCall::rename], 1);
}

}  // namespace
}  // namespace tessaryn
