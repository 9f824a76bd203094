// The example server, driven over standard input and output by the official MCP client of the
// test packages, against the real search add-on.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/library/npm_test_packages.hpp"
#include "support/library/search_store_fixture.hpp"
#include "support/temporary_folder.hpp"
#include "tessaryn/foundation/core/deadline.hpp"
#include "tessaryn/foundation/json/value.hpp"
#include "tessaryn/foundation/os/child_process.hpp"
#include "tessaryn/library/config/app_config.hpp"
#include "tessaryn/library/config/support_locations.hpp"
#include "tessaryn/library/search/local_search_runtime.hpp"

namespace tessaryn {
namespace {

namespace fs = std::filesystem;
using testing::NpmTestPackages;
using testing::TemporaryFolder;
using testing::writeFixtureFile;

constexpr double clientSeconds = 120;

// Connects, lists the tools, asks for the status, searches and reads the first hit's passage;
// prints what it got as one JSON object.
constexpr std::string_view clientScript = R"js(
import { pathToFileURL } from 'node:url';
const [packages, server, store] = process.argv.slice(2);
const sdk = (path) => import(pathToFileURL(`${packages}/node_modules/@modelcontextprotocol/sdk/dist/esm/${path}`).href);
const { Client } = await sdk('client/index.js');
const { StdioClientTransport } = await sdk('client/stdio.js');

const client = new Client({ name: 'probe', version: '1.0.0' });
await client.connect(new StdioClientTransport({ command: server, args: [store], env: process.env, stderr: 'ignore' }));
const tools = await client.listTools();
const status = await client.callTool({ name: 'transcripts_status', arguments: {} });
const search = await client.callTool({ name: 'transcripts_search', arguments: { query: 'kangaroos', limit: 5 } });
const first = search.structuredContent?.results?.[0];
const passage = first ? await client.callTool({ name: 'transcripts_get_passage', arguments: { passageID: first.id } }) : null;
const transcript = await client.callTool({ name: 'transcripts_get_transcript', arguments: { transcriptID: '6F9619FF-8B86-D011-B42D-00C04FC964FF' } });
console.log(JSON.stringify({ server: client.getServerVersion(), tools: tools.tools.map((tool) => tool.name), status, search, passage, transcript }));
await client.close();
)js";

struct ExampleServer {
  TemporaryFolder home{"mcp-example"};
  fs::path store = home / "store";
  Environment environment = Environment::fromVariables({{"HOME", home.path().string()}, {"PATH", "/usr/bin:/bin"}});
  const NpmTestPackages& packages = NpmTestPackages::installed();

  void configure(bool agentAccess) const {
    AppConfig config = AppConfig::firstRun(environment);
    TranscriptSearchConfig search;
    search.enabled = true;
    search.agentAccess = agentAccess;
    search.nodePath = packages.node().string();
    search.modulePath = packages.folder.string();
    config.transcriptSearch = search;
    config.save(defaultConfigURL(environment));
  }

  void indexOneTranscript() const {
    testing::storeTranscript(
        store, testing::transcriptOfPassages(testing::fixtureUuid("6F9619FF-8B86-D011-B42D-00C04FC964FF"), "Zoo call",
                                             {"🦘 the kangaroos jumped"}));
    LocalSearchRuntime::Context context;
    context.config.enabled = true;
    context.config.nodePath = packages.node().string();
    context.config.modulePath = packages.folder.string();
    context.storeRoot = store;
    context.environment = environment;
    LocalSearchRuntime::run("index", {}, context);
  }

  json::Value drive() const {
    const fs::path script = home / "client.mjs";
    writeFixtureFile(script, std::string(clientScript));
    const char* binary = std::getenv("TESSARYN_BINARY_DIR");
    if (binary == nullptr) throw std::runtime_error("TESSARYN_BINARY_DIR is not set; run the tests through CTest.");
    ChildCommand command;
    command.executable = packages.node();
    command.arguments = {script.string(), packages.folder.string(),
                         (fs::path(binary) / "examples/example_mcp_stdio").string(), store.string()};
    command.environment = environment.variables();
    const ChildProcessResult result = runChildProcess(command, {}, Deadline::after(clientSeconds));
    if (!result.succeeded()) throw std::runtime_error(describe(result) + "\n" + result.error);
    return json::parse(result.output);
  }
};

std::string firstText(const json::Value& toolResult) {
  return toolResult.at("content").asArray().at(0).at("text").asString();
}

TEST(McpStdioExample, ServesSearchPassagesAndStatusThroughTheAddOn) {
  const ExampleServer example;
  example.configure(/*agentAccess=*/true);
  example.indexOneTranscript();
  const json::Value session = example.drive();

  EXPECT_EQ(session.at("server").at("name").asString(), "tessaryn-transcripts");
  EXPECT_EQ(session.at("tools").asArray().size(), 5U);
  EXPECT_FALSE(session.at("status").at("isError").asBool());
  EXPECT_EQ(session.at("status").at("structuredContent").at("transcripts").asInt64(), 1);

  const json::Value& results = session.at("search").at("structuredContent").at("results");
  ASSERT_EQ(results.asArray().size(), 1U);
  EXPECT_EQ(results.asArray()[0].at("title").asString(), "Zoo call");
  EXPECT_EQ(session.at("passage").at("structuredContent").at("text").asString(), "kangaroos");

  EXPECT_TRUE(session.at("transcript").at("isError").asBool());
  EXPECT_EQ(firstText(session.at("transcript")),
            "Configuration error: This server offers only transcript search, passages and status.");
}

TEST(McpStdioExample, AnswersNothingFromTheAddOnWithoutAgentAccess) {
  const ExampleServer example;
  example.configure(/*agentAccess=*/false);
  example.indexOneTranscript();
  const json::Value session = example.drive();

  for (const char* call : {"status", "search"}) {
    EXPECT_TRUE(session.at(call).at("isError").asBool()) << call;
    EXPECT_EQ(firstText(session.at(call)),
              "Configuration error: Turn on Local Search and agent access in Tessaryn's settings first.")
        << call;
  }
  EXPECT_TRUE(session.at("passage").isNull());
}

}  // namespace
}  // namespace tessaryn
