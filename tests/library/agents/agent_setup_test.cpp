#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/temporary_folder.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/json/coding.hpp"
#include "tessaryn/foundation/json/coding_error.hpp"
#include "tessaryn/foundation/json/tessaryn_json.hpp"
#include "tessaryn/library/agents/agent_onboarding.hpp"
#include "tessaryn/library/agents/agent_setup_descriptor.hpp"
#include "tessaryn/library/agents/agent_setup_link.hpp"
#include "tessaryn/library/agents/transcript_mcp_client.hpp"

namespace tessaryn {
namespace {

using testing::TemporaryFolder;
using testing::writeFixtureFile;

TEST(AgentSetupLink, ParsesOnlyTheLinksItWrites) {
  for (const AgentSetupLink link : {AgentSetupLink{}, AgentSetupLink{TranscriptMCPClient::codex},
                                    AgentSetupLink{TranscriptMCPClient::claudeCode}}) {
    EXPECT_EQ(AgentSetupLink::parse(link.urlString()), link) << link.urlString();
  }
  EXPECT_EQ(AgentSetupLink{TranscriptMCPClient::claudeCode}.urlString(), "tessaryn://connect?client=claude-code");
  EXPECT_EQ(AgentSetupLink::parse("tessaryn://connect?client=claude%2Dcode"),
            AgentSetupLink{TranscriptMCPClient::claudeCode});

  for (const char* text :
       {"tessaryn://connect?", "tessaryn://connect/", "tessaryn://connect#top", "tessaryn://ada@connect",
        "tessaryn://connect:80", "tessaryn://connect?client=claudeCode", "tessaryn://connect?client=Codex",
        "tessaryn://connect?client", "tessaryn://connect?app=codex", "tessaryn://connect?client=codex&client=codex",
        "Tessaryn://connect", "tessaryn://Connect", "tessaryn://transcript", "not a link"}) {
    EXPECT_EQ(AgentSetupLink::parse(text), std::nullopt) << text;
  }
}

TEST(AgentSetupDescriptor, CarriesTheServerEntryAndNeedsEveryKey) {
  const auto descriptor = AgentSetupDescriptor::forExecutable("/opt/tessaryn/bin/tessaryn", true, false);
  const std::string text = json::encode(descriptor);
  EXPECT_EQ(text,
            R"({"activityAccessEnabled":false,"localOnly":true,"mcpServers":{"tessaryn":{"args":["search","mcp"],)"
            R"("command":"\/opt\/tessaryn\/bin\/tessaryn"}},"readOnly":true,"setupURL":"tessaryn:\/\/connect",)"
            R"("transcriptAccessEnabled":true,"transport":"stdio","version":1})");
  EXPECT_EQ(TessarynJSON::decode<AgentSetupDescriptor>(text), descriptor);

  const std::string withoutSetupURL = text.substr(0, text.find(R"(,"setupURL")")) + "}";
  EXPECT_THROW(TessarynJSON::decode<AgentSetupDescriptor>(withoutSetupURL), json::DecodingError);
}

TEST(AgentOnboarding, QuotesTheToolPathForAShell) {
  EXPECT_EQ(AgentOnboarding::shellQuoted("/home/a/my'dir/tool"), R"('/home/a/my'\''dir/tool')");
  const std::string prompt = AgentOnboarding::setupPrompt("/home/a/my'dir/tool");
  std::size_t count = 0;
  for (std::size_t at = prompt.find(R"('/home/a/my'\''dir/tool')"); at != std::string::npos;
       at = prompt.find(R"('/home/a/my'\''dir/tool')", at + 1)) {
    ++count;
  }
  EXPECT_EQ(count, 2U);
  EXPECT_EQ(std::count(prompt.begin(), prompt.end(), '\n'), 4);
  EXPECT_FALSE(prompt.ends_with('\n'));
}

TEST(AgentOnboarding, ReadsTheShippedGuide) {
  EXPECT_NE(AgentOnboarding::setupGuide().find("search"), std::string::npos);

  const TemporaryFolder empty("onboarding");
  const CoreResources none({empty.path()});
  try {
    AgentOnboarding::setupGuide(none);
    ADD_FAILURE() << "no failure";
  } catch (const TessarynError& error) {
    EXPECT_EQ(error.message(), "The bundled agent setup guide is missing. Reinstall Tessaryn.");
  }
}

TEST(TranscriptMCPClient, DetectsClientsByTheirOwnNames) {
  struct Case {
    const char* name;
    std::optional<TranscriptMCPClient> client;
  };
  for (const auto& [name, client] : std::vector<Case>{{"codex", TranscriptMCPClient::codex},
                                                      {"CODEX-MCP-CLIENT", TranscriptMCPClient::codex},
                                                      {"openai-codex", TranscriptMCPClient::codex},
                                                      {"Claude-Code", TranscriptMCPClient::claudeCode},
                                                      {"claude", TranscriptMCPClient::claudeCode},
                                                      {" claude", std::nullopt},
                                                      {"claude ", std::nullopt},
                                                      {"cursor", std::nullopt}}) {
    EXPECT_EQ(TranscriptMCPClients::detect(name), client) << name;
  }
}

}  // namespace
}  // namespace tessaryn
