#include "tessaryn/library/agents/agent_skill_installer.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "support/disk/failing_disk.hpp"
#include "support/error_message.hpp"
#include "support/temporary_folder.hpp"
#include "tessaryn/foundation/core/bytes.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"

namespace tessaryn {
namespace {

namespace fs = std::filesystem;
using testing::readFixtureFile;
using testing::TemporaryFolder;
using testing::writeFixtureFile;

struct SkillHome {
  TemporaryFolder home{"skill-home"};
  Environment environment = Environment::fromVariables({{"HOME", home.path().string()}});

  fs::path folder(TranscriptMCPClient client = TranscriptMCPClient::claudeCode) const {
    return AgentSkillInstaller::skillDirectory(client, home.path());
  }
  fs::path backups() const { return home / ".local/share/Tessaryn/client-skill-backups"; }
  std::size_t backupCount() const {
    if (!fs::exists(backups())) return 0;
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(backups()), fs::directory_iterator()));
  }
  AgentSkillInstaller::Result install(const std::string& skill,
                                      TranscriptMCPClient client = TranscriptMCPClient::claudeCode) const {
    return AgentSkillInstaller::install(client, environment, skill);
  }
  std::string refusal(const std::string& skill) const {
    return testing::errorMessageOf([&] { install(skill); }, "(no failure)");
  }
  std::string userManaged() const {
    return "The skill at " + folder().string() +
           " is user-managed, edited, or redirected. It was preserved. Move it aside before reconnecting, or keep "
           "the existing MCP connection.";
  }
};

TEST(AgentSkillInstaller, InstallsKeepsAndUpdatesItsOwnSkill) {
  const SkillHome home;
  fs::create_directories(home.folder());  // An empty folder counts as no skill.
  EXPECT_EQ(home.install("first").change, AgentSkillInstaller::Change::installed);
  EXPECT_EQ(readFixtureFile(home.folder() / "SKILL.md"), "first");
  struct stat info{};
  ASSERT_EQ(::stat((home.folder() / "SKILL.md").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600U);

  EXPECT_EQ(home.install("first").change, AgentSkillInstaller::Change::unchanged);
  EXPECT_EQ(home.backupCount(), 0U);

  const auto updated = home.install("second");
  EXPECT_EQ(updated.change, AgentSkillInstaller::Change::updated);
  EXPECT_EQ(updated.file, home.folder() / "SKILL.md");
  EXPECT_EQ(readFixtureFile(home.folder() / "SKILL.md"), "second");
  ASSERT_EQ(home.backupCount(), 1U);
  const auto backup = *fs::directory_iterator(home.backups());
  EXPECT_TRUE(backup.path().filename().string().starts_with("claudeCode-"));
  EXPECT_EQ(readFixtureFile(backup.path()), "first");
  EXPECT_EQ(home.install("second").change, AgentSkillInstaller::Change::unchanged);
}

TEST(AgentSkillInstaller, CodexSkillsGoToTheAgentsFolder) {
  const SkillHome home;
  home.install("text", TranscriptMCPClient::codex);
  EXPECT_TRUE(fs::exists(home.home / ".agents/skills/tessaryn-transcripts/SKILL.md"));
  EXPECT_FALSE(fs::exists(home.home / ".codex"));
}

TEST(AgentSkillInstaller, LeavesEveryForeignFolderAlone) {
  struct Case {
    const char* name;
    std::function<void(const SkillHome&)> arrange;
  };
  const std::vector<Case> cases = {
      {"edited skill", [](const SkillHome& home) { writeFixtureFile(home.folder() / "SKILL.md", "mine"); }},
      {"extra file", [](const SkillHome& home) { writeFixtureFile(home.folder() / "notes.txt", "x"); }},
      {"receipt of another owner",
       [](const SkillHome& home) {
         writeFixtureFile(home.folder() / ".tessaryn-managed.json", R"({"owner":"someone","content":"Zmlyc3Q="})");
       }},
      {"receipt not JSON",
       [](const SkillHome& home) { writeFixtureFile(home.folder() / ".tessaryn-managed.json", "{"); }},
      {"second hard link",
       [](const SkillHome& home) { fs::create_hard_link(home.folder() / "SKILL.md", home.home / "copy.md"); }},
      {"oversized skill",
       [](const SkillHome& home) {
         const Bytes big(std::string(AgentSkillInstaller::largestManagedFileBytes + 1, 'x'));
         writeFixtureFile(home.folder() / "SKILL.md", big.string());
         writeFixtureFile(home.folder() / ".tessaryn-managed.json",
                          R"({"owner":"tessaryn-transcripts","content":")" + big.base64Text() + R"("})");
       }},
  };
  for (const auto& [name, arrange] : cases) {
    const SkillHome home;
    home.install("first");
    arrange(home);
    const std::string before = readFixtureFile(home.folder() / "SKILL.md");
    EXPECT_EQ(home.refusal("second"), home.userManaged()) << name;
    EXPECT_EQ(readFixtureFile(home.folder() / "SKILL.md"), before) << name;
    EXPECT_EQ(home.backupCount(), 0U) << name;
  }
}

// A folder that cannot be looked for may be the user's: nothing is written into it.
TEST(AgentSkillInstaller, AFolderThatCannotBeLookedForIsAnErrorAndGetsNoSkill) {
  const SkillHome home;
  writeFixtureFile(home.folder() / "notes.md", "mine");
  {
    testing::FailingDisk disk(home.home.path());
    disk.makeUnreadable(home.folder(), EIO);
    EXPECT_THROW(home.install("first"), fs::filesystem_error);
  }
  EXPECT_FALSE(fs::exists(home.folder() / "SKILL.md"));
  EXPECT_EQ(home.refusal("first"), home.userManaged());
}

TEST(AgentSkillInstaller, TakesTheLargestManagedFile) {
  const SkillHome home;
  const std::string largest(AgentSkillInstaller::largestManagedFileBytes, 'x');
  home.install(largest);
  EXPECT_EQ(home.install(largest).change, AgentSkillInstaller::Change::unchanged);
}

TEST(AgentSkillInstaller, RefusesAFolderReachedThroughALink) {
  const SkillHome home;
  const TemporaryFolder elsewhere("skill-elsewhere");
  fs::create_directory_symlink(elsewhere.path(), home.home / ".claude");
  EXPECT_EQ(home.refusal("first"), home.userManaged());
  EXPECT_TRUE(fs::is_empty(elsewhere.path()));
}

// A home at the root of the file system (as some service accounts have) is its own parent: the
// walk up from the skill folder still ends there, and still finds a link on the way.
TEST(AgentSkillInstaller, AHomeAtTheRootEndsTheWalkAndStillFindsALink) {
  const TemporaryFolder place("skill-root-home");
  const fs::path real = fs::weakly_canonical(place.path());
  fs::create_directories(real / "home/.claude");
  EXPECT_NO_THROW(AgentSkillInstaller::ensureNotRedirected(real / "home/.claude/skills", "/"));
  fs::create_directory_symlink(real / "home", real / "linked");
  EXPECT_THROW(AgentSkillInstaller::ensureNotRedirected(real / "linked/.claude/skills", "/"), TessarynError);
}

}  // namespace
}  // namespace tessaryn
