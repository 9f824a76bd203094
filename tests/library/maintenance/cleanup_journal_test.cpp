#include "tessaryn/library/maintenance/cleanup_journal.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/temporary_folder.hpp"

namespace tessaryn {
namespace {

namespace fs = std::filesystem;
using testing::readFixtureFile;
using testing::writeFixtureFile;

const FixedClock clock(Date::fromSecondsSince1970(1714566896.789));

TEST(CleanupJournal, BeginsWithOneSortedLineAndAppendsEachRecordAsOneLine) {
  testing::TemporaryFolder root("journal");
  const fs::path path = root / "plan.jsonl";
  const mode_t previousMask = ::umask(0);
  CleanupJournal journal(path, "duplicateSources", clock);
  ::umask(previousMask);

  EXPECT_EQ(readFixtureFile(path),
            "{\"createdAt\":\"2024-05-01T12:34:56Z\",\"event\":\"begin\",\"kind\":\"duplicateSources\"}\n");
  EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);

  journal.append({{"state", "started"}, {"path", "chats/a/1.source"}});
  journal.append({{"path", "chats/a/1.source"}, {"sharedWith", "chats/b/1.source"}, {"state", "complete"}});
  journal.append({{"event", "retire-references-started"}, {"files", 3}, {"compressed", false}});
  const std::string text = readFixtureFile(path);
  EXPECT_EQ(text.substr(text.find('\n') + 1),
            "{\"path\":\"chats\\/a\\/1.source\",\"state\":\"started\"}\n"
            "{\"path\":\"chats\\/a\\/1.source\",\"sharedWith\":\"chats\\/b\\/1.source\",\"state\":\"complete\"}\n"
            "{\"compressed\":false,\"event\":\"retire-references-started\",\"files\":3}\n");
}

TEST(CleanupJournal, NeverTakesOverAFileThatIsThere) {
  testing::TemporaryFolder root("journal");
  const fs::path path = root / "plan.jsonl";
  writeFixtureFile(path, "earlier run\n");
  EXPECT_THROW(CleanupJournal(path, "searchCache", clock), fs::filesystem_error);
  EXPECT_EQ(readFixtureFile(path), "earlier run\n");

  fs::create_symlink(root / "elsewhere.jsonl", root / "link.jsonl");
  EXPECT_THROW(CleanupJournal(root / "link.jsonl", "searchCache", clock), fs::filesystem_error);
  EXPECT_FALSE(fs::exists(root / "elsewhere.jsonl"));
}

}  // namespace
}  // namespace tessaryn
