#include "tessaryn/library/config/support_folder_migration.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "support/disk/failing_disk.hpp"
#include "support/file_size_limit.hpp"
#include "support/present.hpp"
#include "support/temporary_folder.hpp"
#include "tessaryn/foundation/os/support_folders.hpp"

namespace tessaryn {
namespace {

using testing::present;

using testing::readFixtureFile;
using testing::TemporaryFolder;
using testing::writeFixtureFile;

// A path as the stored form writes it: every "/" as "\/".
std::string escapedSlashes(const std::string& path) {
  std::string text;
  for (const char character : path) text += character == '/' ? std::string("\\/") : std::string(1, character);
  return text;
}

class SupportFolderMigrationTest : public ::testing::Test {
 protected:
  TemporaryFolder home;
  Environment environment = Environment::fromVariables({{"HOME", home.path().string()}});
  std::filesystem::path legacy = legacySupportFolder(environment);
  std::filesystem::path product = productSupportFolder(environment);

  SupportFolderMigration::Outcome migrate() const { return SupportFolderMigration::migrateIfNeeded(environment); }
};

TEST_F(SupportFolderMigrationTest, WithoutAFormerFolderNothingHappens) {
  EXPECT_EQ(migrate(), SupportFolderMigration::Outcome{});
  writeFixtureFile(legacy, "not a folder");
  EXPECT_EQ(migrate(), SupportFolderMigration::Outcome{});
  EXPECT_EQ(readFixtureFile(legacy), "not a folder");
  EXPECT_FALSE(std::filesystem::exists(product));
}

TEST_F(SupportFolderMigrationTest, AFormerFolderThatCannotBeLookedAtIsReportedAndLeftInPlace) {
  writeFixtureFile(legacy / "config.json", "{}");
  SupportFolderMigration::Outcome outcome;
  {
    testing::FailingDisk disk(home.path());
    disk.makeUnreadable(legacy, EIO);
    outcome = migrate();
  }
  EXPECT_FALSE(outcome.moved);
  const std::string warning = outcome.warning.value_or("");
  EXPECT_TRUE(warning.starts_with("Could not move the support folder to " + product.string() + ": ")) << warning;
  EXPECT_EQ(readFixtureFile(legacy / "config.json"), "{}");
}

TEST_F(SupportFolderMigrationTest, WithBothFoldersNothingIsMovedAndTheUserIsTold) {
  writeFixtureFile(legacy / "config.json", "{}");
  writeFixtureFile(product / "config.json", "[]");
  const auto outcome = migrate();
  EXPECT_FALSE(outcome.moved);
  EXPECT_EQ(outcome.rewrittenPaths, 0);
  EXPECT_EQ(outcome.warning, "Both " + legacy.string() + " and " + product.string() +
                                 " exist. Nothing was moved. Tessaryn is using Tessaryn; move anything you still "
                                 "need out of Quorvane by hand.");
  EXPECT_EQ(readFixtureFile(legacy / "config.json"), "{}");
  EXPECT_EQ(readFixtureFile(product / "config.json"), "[]");
}

TEST_F(SupportFolderMigrationTest, TheFolderMovesAndItsSettingsFollowIt) {
  const auto old = legacy.string();
  writeFixtureFile(legacy / "store/transcripts/a.json", "{}");
  writeFixtureFile(legacy / "config.json", R"({"storePath":")" + old + R"(/store","models":")" + old + R"(",)" +
                                               R"("destinations":[{"path":"~/.local/share/Quorvane/notes"}],)" +
                                               R"("similar":")" + old + R"(ish/x",")" + old +
                                               R"(":"key","threads":2})");
  const auto outcome = migrate();
  EXPECT_EQ(outcome, (SupportFolderMigration::Outcome{true, 3, std::nullopt}));
  EXPECT_FALSE(std::filesystem::exists(legacy));
  EXPECT_EQ(readFixtureFile(product / "store/transcripts/a.json"), "{}");

  const auto now = product.string();
  EXPECT_EQ(readFixtureFile(product / "config.json"),
            "{\n"
            "  \"" +
                escapedSlashes(old) +
                "\": \"key\",\n"
                "  \"destinations\": [\n"
                "    {\n"
                "      \"path\": \"~\\/.local\\/share\\/Tessaryn\\/notes\"\n"
                "    }\n"
                "  ],\n"
                "  \"models\": \"" +
                escapedSlashes(now) +
                "\",\n"
                "  \"similar\": \"" +
                escapedSlashes(old) +
                "ish\\/x\",\n"
                "  \"storePath\": \"" +
                escapedSlashes(now) +
                "\\/store\",\n"
                "  \"threads\": 2\n"
                "}");
  EXPECT_EQ(migrate(), SupportFolderMigration::Outcome{});
}

TEST_F(SupportFolderMigrationTest, SettingsWithNothingToRewriteStayByteForByte) {
  const std::string settings = R"({"storePath" : "/srv/store",  "threads":2})";
  writeFixtureFile(legacy / "config.json", settings);
  EXPECT_EQ(migrate(), (SupportFolderMigration::Outcome{true, 0, std::nullopt}));
  EXPECT_EQ(readFixtureFile(product / "config.json"), settings);
}

TEST_F(SupportFolderMigrationTest, AFailedMoveLeavesBothWhereTheyWere) {
  writeFixtureFile(legacy / "config.json", "{}");
  writeFixtureFile(product, "a file in the way");
  const auto outcome = migrate();
  EXPECT_FALSE(outcome.moved);
  EXPECT_EQ(outcome.rewrittenPaths, 0);
  ASSERT_TRUE(outcome.warning);
  const std::string& warning = present(outcome.warning);
  EXPECT_TRUE(warning.starts_with("Could not move the support folder to " + product.string() + ": ")) << warning;
  EXPECT_EQ(readFixtureFile(legacy / "config.json"), "{}");
  EXPECT_EQ(readFixtureFile(product), "a file in the way");
}

TEST_F(SupportFolderMigrationTest, SettingsWhosePathsCannotFollowAreReported) {
  const std::string unreadable = "{ not json";
  const std::string unwritable = R"({"storePath":")" + legacy.string() + R"(/store"})";
  for (const auto& settings : {unreadable, unwritable}) {
    std::filesystem::remove_all(product);
    writeFixtureFile(legacy / "config.json", settings);
    SupportFolderMigration::Outcome outcome;
    {
      const testing::FileSizeLimit limit(settings.size());
      outcome = migrate();
    }
    EXPECT_TRUE(outcome.moved) << settings;
    EXPECT_EQ(outcome.rewrittenPaths, 0);
    ASSERT_TRUE(outcome.warning) << settings;
    const std::string& warning = present(outcome.warning);
    EXPECT_TRUE(warning.starts_with("The support folder was moved to " + product.string() +
                                    ", but the folder paths in its config.json could not be updated: "))
        << warning;
    EXPECT_EQ(readFixtureFile(product / "config.json"), settings);
  }
}

}  // namespace
}  // namespace tessaryn
