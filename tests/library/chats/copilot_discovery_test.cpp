#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temporary_folder.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/library/chats/readers/copilot_history_discovery.hpp"

namespace tessaryn {
namespace {

namespace fs = std::filesystem;
using CopilotTranscriptFiles::discover;
using testing::TemporaryFolder;
using testing::writeFixtureFile;

class CopilotDiscovery : public ::testing::Test {
 protected:
  /// An environment whose home and configuration folders lie in the temporary folder.
  Environment environment() const { return Environment::fromVariables({{"HOME", (folder_ / "home").string()}}); }

  /// The files found, relative to the temporary folder.
  std::vector<std::string> found(const fs::path& input,
                                 AgentTranscriptProvider provider = AgentTranscriptProvider::copilot,
                                 const Environment* given = nullptr) const {
    std::vector<std::string> relative;
    const Environment own = environment();
    for (const fs::path& file : discover(input, provider, given ? *given : own)) {
      relative.push_back(file.lexically_relative(root()).string());
    }
    return relative;
  }

  fs::path root() const { return fs::canonical(folder_.path()); }

  void file(const std::string& relative) const { writeFixtureFile(folder_ / relative, "{}"); }
  void link(const std::string& target, const std::string& relative) const {
    fs::create_directories((folder_ / relative).parent_path());
    fs::create_symlink(folder_ / target, folder_ / relative);
  }

  /// Two editors, each with a workspace, the global chat folders and a profile.
  void editors(const std::string& base) const {
    for (const std::string editor : {"Code", "Code - Insiders"}) {
      std::string user = base;
      user.append("/").append(editor).append("/User/");
      file(user + "workspaceStorage/w1/chatSessions/a.json");
      file(user + "workspaceStorage/w1/chatSessions/b.JSONL");
      file(user + "workspaceStorage/w1/chatSessions/notes.txt");
      file(user + "workspaceStorage/w1/chatSessions/.hidden.json");
      file(user + "globalStorage/emptyWindowChatSessions/e.json");
      file(user + "globalStorage/transferredChatSessions/t.jsonl");
      file(user + "globalStorage/other/ignored.json");
      file(user + "profiles/p1/workspaceStorage/w2/chatSessions/c.json");
      file(user + "profiles/p1/globalStorage/emptyWindowChatSessions/f.json");
    }
  }

  TemporaryFolder folder_;
};

TEST_F(CopilotDiscovery, TakesAnythingButAFolderAsOneFile) {
  file("one/chat.log");
  EXPECT_EQ(found(folder_ / "one/./x/../chat.log"), std::vector<std::string>{"one/chat.log"});
  EXPECT_EQ(found(folder_ / "one/missing.bin"), std::vector<std::string>{"one/missing.bin"});
  link("one", "shortcut");
  EXPECT_EQ(found(folder_ / "shortcut/chat.log"), std::vector<std::string>{"one/chat.log"});
}

TEST_F(CopilotDiscovery, FindsEveryEditorsChatFilesSortedByPath) {
  editors("Library/Application Support");
  const std::vector<std::string> expected = {
      "Library/Application Support/Code - Insiders/User/globalStorage/emptyWindowChatSessions/e.json",
      "Library/Application Support/Code - Insiders/User/globalStorage/transferredChatSessions/t.jsonl",
      "Library/Application Support/Code - Insiders/User/profiles/p1/globalStorage/emptyWindowChatSessions/f.json",
      "Library/Application Support/Code - Insiders/User/profiles/p1/workspaceStorage/w2/chatSessions/c.json",
      "Library/Application Support/Code - Insiders/User/workspaceStorage/w1/chatSessions/a.json",
      "Library/Application Support/Code - Insiders/User/workspaceStorage/w1/chatSessions/b.JSONL",
      "Library/Application Support/Code/User/globalStorage/emptyWindowChatSessions/e.json",
      "Library/Application Support/Code/User/globalStorage/transferredChatSessions/t.jsonl",
      "Library/Application Support/Code/User/profiles/p1/globalStorage/emptyWindowChatSessions/f.json",
      "Library/Application Support/Code/User/profiles/p1/workspaceStorage/w2/chatSessions/c.json",
      "Library/Application Support/Code/User/workspaceStorage/w1/chatSessions/a.json",
      "Library/Application Support/Code/User/workspaceStorage/w1/chatSessions/b.JSONL",
  };
  EXPECT_EQ(found(folder_ / "Library/Application Support"), expected);

  // Each level below serves as the input too.
  EXPECT_EQ(found(folder_ / "Library/Application Support/Code").size(), 6u);
  EXPECT_EQ(found(folder_ / "Library/Application Support/Code/User").size(), 6u);
  EXPECT_EQ(
      found(folder_ / "Library/Application Support/Code/User/workspaceStorage"),
      (std::vector<std::string>{"Library/Application Support/Code/User/workspaceStorage/w1/chatSessions/a.json",
                                "Library/Application Support/Code/User/workspaceStorage/w1/chatSessions/b.JSONL"}));
  EXPECT_EQ(found(folder_ / "Library/Application Support/Code/User/workspaceStorage/w1").size(), 2u);
  EXPECT_EQ(found(folder_ / "Library/Application Support/Code/User/workspaceStorage/w1/chatSessions").size(), 2u);
}

TEST_F(CopilotDiscovery, TheConfigurationFolderActsAsApplicationSupport) {
  editors("home/.config");
  EXPECT_EQ(found(folder_ / "home/.config").size(), 12u);
  EXPECT_EQ(found(CopilotTranscriptFiles::defaultLocation(AgentTranscriptProvider::copilot, environment())).size(),
            12u);

  editors("elsewhere/settings");
  const Environment configured = Environment::fromVariables(
      {{"HOME", (folder_ / "home").string()}, {"XDG_CONFIG_HOME", (folder_ / "elsewhere/settings").string()}});
  EXPECT_EQ(found(folder_ / "elsewhere/settings", AgentTranscriptProvider::copilot, &configured).size(), 12u);
  // Without the setting that folder is an ordinary one, which holds no "chatSessions".
  EXPECT_TRUE(found(folder_ / "elsewhere/settings").empty());
}

TEST_F(CopilotDiscovery, FollowsNoLinkBelowTheInput) {
  const std::string user = "Code/User/";
  file(user + "workspaceStorage/w1/chatSessions/kept.json");
  file("outside/chatSessions/linked.json");
  file("outside/loose.json");
  link("outside", user + "workspaceStorage/w2");
  link("outside/chatSessions", user + "workspaceStorage/w3/chatSessions");
  link("outside/loose.json", user + "workspaceStorage/w1/chatSessions/link.json");
  link("outside", user + "profiles");
  EXPECT_EQ(found(folder_ / "Code"), std::vector<std::string>{"Code/User/workspaceStorage/w1/chatSessions/kept.json"});

  // An input given through a link is resolved first, then read as that folder.
  link("Code", "CodeLink");
  EXPECT_EQ(found(folder_ / "CodeLink").size(), 1u);
}

TEST_F(CopilotDiscovery, FindsCommandLineEventLogs) {
  file("home/.copilot/session-state/s1/events.jsonl");
  file("home/.copilot/session-state/s2/other.json");
  file("home/.copilot/session-state/s3/events.jsonl");
  file("home/.copilot/session-state/.s4/events.jsonl");
  fs::create_directories(folder_ / "home/.copilot/session-state/s5/events.jsonl");  // a folder, not a log
  link("home/.copilot/session-state/s1", "home/.copilot/session-state/s6");
  const auto cli = AgentTranscriptProvider::copilotCLI;
  EXPECT_EQ(found(CopilotTranscriptFiles::defaultLocation(cli, environment()), cli),
            (std::vector<std::string>{"home/.copilot/session-state/s1/events.jsonl",
                                      "home/.copilot/session-state/s3/events.jsonl"}));
  EXPECT_EQ(found(folder_ / "home/.copilot/session-state/s3", cli),
            std::vector<std::string>{"home/.copilot/session-state/s3/events.jsonl"});
  EXPECT_TRUE(found(folder_ / "home/.copilot/session-state/s2", cli).empty());
}

TEST_F(CopilotDiscovery, StopsPastTenThousandSessions) {
  const auto message = [&](const fs::path& input, AgentTranscriptProvider provider) -> std::string {
    try {
      found(input, provider);
    } catch (const TessarynError& error) {
      return error.message();
    }
    return "no error";
  };
  fs::create_directories(folder_ / "chats/chatSessions");
  for (int index = 0; index < 10'000; ++index) {
    const fs::path name = folder_ / "chats/chatSessions" / (std::to_string(index) + ".json");
    ::close(::open(name.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
  }
  EXPECT_EQ(found(folder_ / "chats").size(), 10'000u);
  file("chats/chatSessions/one-more.jsonl");
  EXPECT_EQ(message(folder_ / "chats", AgentTranscriptProvider::copilot),
            "Copilot input exceeds 10,000 sessions. Select a narrower workspace folder.");

  // Session folders count even when they hold no log.
  for (int index = 0; index < 10'001; ++index) {
    fs::create_directories(folder_ / "cli/session-state" / std::to_string(index));
  }
  EXPECT_EQ(message(folder_ / "cli/session-state", AgentTranscriptProvider::copilotCLI),
            "Copilot input exceeds 10,000 sessions. Select a narrower folder.");
}

}  // namespace
}  // namespace tessaryn
