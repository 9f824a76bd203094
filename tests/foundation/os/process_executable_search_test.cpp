#include "tessaryn/foundation/os/process_executable_search.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temporary_folder.hpp"
#include "tessaryn/foundation/os/process_environment.hpp"

namespace tessaryn {
namespace {

namespace fs = std::filesystem;

void writeProgram(const fs::path& path, fs::perms permissions) {
  testing::writeFixtureFile(path, "#!/bin/sh\n");
  fs::permissions(path, permissions);
}

TEST(ExecutableSearch, TakesTheFirstExecutableFileInFolderOrder) {
  testing::TemporaryFolder home;
  const fs::path local = home / ".local/bin";
  const fs::path fixed = home / "usr-local-bin";
  const fs::path fallback = home / "fallback";
  writeProgram(local / "agent", fs::perms::owner_read | fs::perms::owner_write);  // not executable
  fs::create_directories(fixed / "agent");                                        // a folder
  writeProgram(fallback / "agent", fs::perms::owner_all);
  writeProgram(fixed / "other", fs::perms::owner_all);
  writeProgram(local / "other", fs::perms::owner_all);
  const std::vector<fs::path> folders{local, fixed, fallback};

  EXPECT_EQ(findExecutable("agent", folders), fallback / "agent");
  EXPECT_EQ(findExecutable("other", folders), local / "other");
  EXPECT_EQ(findExecutable("missing", folders), std::nullopt);
  EXPECT_EQ(findExecutable("", folders), std::nullopt);
  EXPECT_EQ(findExecutable("../fallback/agent", folders), std::nullopt);
}

TEST(ExecutableSearch, KeepsOnlyAbsoluteSearchPathEntries) {
  EXPECT_EQ(absoluteSearchFolders("/usr/bin:bin::./x:/opt/a:/usr/bin"),
            (std::vector<fs::path>{"/usr/bin", "/opt/a", "/usr/bin"}));
  EXPECT_EQ(absoluteSearchFolders(""), std::vector<fs::path>{});
}

TEST(ProcessEnvironment, KeepsOnlyNamedEntriesByExactName) {
  const ProcessEnvironment environment{{"HOME", "/h"}, {"home", "/x"}, {"LC_ALL", "C"}, {"LC_CTYPE", "C"}, {"E", ""}};
  const std::string_view allowed[] = {"HOME", "LC_ALL", "E", "PATH"};
  EXPECT_EQ(keepOnly(environment, allowed), (ProcessEnvironment{{"HOME", "/h"}, {"LC_ALL", "C"}, {"E", ""}}));
  EXPECT_EQ(environmentEntries({{"B", "2=3"}, {"A", ""}}), (std::vector<std::string>{"A=", "B=2=3"}));
}

}  // namespace
}  // namespace tessaryn
