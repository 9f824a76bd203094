#include "tessaryn/library/search/local_search_runtime.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/error_message.hpp"
#include "support/library/search_store_fixture.hpp"
#include "support/temporary_folder.hpp"
#include "tessaryn/foundation/core/describe.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/json/coding_error.hpp"
#include "tessaryn/foundation/json/value.hpp"

namespace tessaryn {
namespace {

using testing::TemporaryFolder;
using testing::writeFixtureFile;

LocalSearchRuntime::ProcessRun processRun(std::filesystem::path executable, std::vector<std::string> arguments) {
  LocalSearchRuntime::ProcessRun run;
  run.executable = std::move(executable);
  run.arguments = std::move(arguments);
  return run;
}

std::string failureOf(const std::function<void()>& work) { return testing::errorMessageOf(work, "(no failure)"); }

// A stand-in runtime: a shell script in the place of Node.js, which ignores the adapter script it
// is given and does what the test wrote into it.
struct StandInRuntime {
  TemporaryFolder folder{"search-runtime"};
  LocalSearchRuntime::Context context;

  explicit StandInRuntime(const std::string& body) {
    const auto script = folder / "node";
    writeFixtureFile(script, "#!/bin/sh\n" + body + "\n");
    ::chmod(script.c_str(), 0700);
    writeFixtureFile(folder / "resources/local-search.mjs", "// stand-in\n");
    resources = std::make_unique<CoreResources>(std::vector{folder / "resources"});
    context.config.nodePath = script.string();
    context.config.modulePath = (folder / "module").string();
    context.storeRoot = folder / "store";
    context.environment = Environment::fromVariables({{"HOME", folder.path().string()}, {"PATH", "/usr/bin:/bin"}});
    context.resources = resources.get();
  }

  std::string run(std::string_view operation = "status") const {
    return LocalSearchRuntime::run(operation, {}, context);
  }

  std::unique_ptr<CoreResources> resources;
};

TEST(LocalSearchRuntime, ReadsTheAdapterReply) {
  struct Case {
    const char* script;
    const char* expected;  // The result, or the failure's sentence.
  };
  const std::vector<Case> cases = {
      {R"(printf '{"result":{"b":1,"a":{"d":2,"c":3}}}')", R"({"a":{"c":3,"d":2},"b":1})"},
      {R"(printf '{"result":[1,2]}')", "[1,2]"},
      {R"(printf '{"error":"The index is gone.","result":{}}')", "The index is gone."},
      {R"(printf '{}')", "Invalid local search response."},
      {R"(printf '[{"result":{}}]')", "Invalid local search response."},
      {R"(printf '{"result":"text"}')", "Invalid local search response."},
      {R"(printf '{"error":"Search is busy."}'; exit 3)", "Search is busy."},
      {R"(exit 3)", "Local search process failed (exit 3). Retry installation or update the index."},
      {R"(printf '{"error":5}'; exit 3)",
       "Local search process failed (exit 3). Retry installation or update the index."},
      {R"(kill -9 $$)", "Local search process failed (signal 9). Retry installation or update the index."},
  };
  for (const auto& [script, expected] : cases) {
    const StandInRuntime runtime(script);
    std::string answer;
    try {
      answer = runtime.run();
    } catch (const TessarynError& error) {
      answer = error.message();
    }
    EXPECT_EQ(answer, expected) << script;
  }
}

TEST(LocalSearchRuntime, OutputThatIsNotJsonFailsWithTheParsersError) {
  const StandInRuntime runtime("printf 'prose'");
  EXPECT_THROW(runtime.run(), json::DecodingError);
}

TEST(LocalSearchRuntime, SendsTheRequestOnStandardInput) {
  const StandInRuntime runtime(R"(request=$(cat); printf '{"result":{"request":%s,"script":"%s"}}' "$request" "$1")");
  json::Value::Object arguments;
  arguments["query"] = "kangaroo";
  const json::Value reply = json::parse(LocalSearchRuntime::run("search", arguments, runtime.context));
  const json::Value& request = reply.at("request");
  EXPECT_EQ(request.at("operation").asString(), "search");
  EXPECT_EQ(request.at("args").at("query").asString(), "kangaroo");
  EXPECT_EQ(request.at("storeRoot").asString(), runtime.context.storeRoot.string());
  EXPECT_EQ(request.at("modulePath").asString(), (runtime.folder / "module").string());
  EXPECT_FALSE(request.at("config").at("enabled").asBool());
  EXPECT_EQ(reply.at("script").asString(), (runtime.folder / "resources/local-search.mjs").string());
}

TEST(LocalSearchRuntime, WithoutARuntimeNothingRuns) {
  LocalSearchRuntime::Context context;
  context.config.enabled = true;
  context.config.agentAccess = true;
  context.config.nodePath = "/nonexistent/node";
  context.storeRoot = "/nonexistent/store";
  EXPECT_EQ(failureOf([&] { LocalSearchRuntime::run("search", {}, context); }),
            "Install Local Search in Settings first.");

  const TranscriptSearchStatus status = LocalSearchRuntime::status(context);
  EXPECT_FALSE(status.installed);
  EXPECT_TRUE(status.enabled);
  EXPECT_TRUE(status.agentAccess);
  EXPECT_EQ(status.transcripts, 0);
  EXPECT_TRUE(status.errors.empty());

  // A file that is there but may not be run counts as no runtime.
  const TemporaryFolder folder("search-runtime");
  writeFixtureFile(folder / "node", "#!/bin/sh\n");
  context.config.nodePath = (folder / "node").string();
  EXPECT_EQ(failureOf([&] { LocalSearchRuntime::run("search", {}, context); }),
            "Install Local Search in Settings first.");
}

TEST(LocalSearchRuntime, AMissingAdapterIsNamed) {
  StandInRuntime runtime("exit 0");
  const CoreResources empty({runtime.folder / "nothing"});
  runtime.context.resources = &empty;
  EXPECT_EQ(failureOf([&] { runtime.run(); }), "Missing Local Search adapter.");
}

TEST(LocalSearchRuntimeProcess, StopsAChildAtItsTimeLimit) {
  LocalSearchRuntime::ProcessRun run = processRun("/bin/sleep", {"30"});
  run.timeoutSeconds = 0.3;
  EXPECT_EQ(failureOf([&] { LocalSearchRuntime::runProcess(run); }), "Local search timed out. Retry the operation.");
}

TEST(LocalSearchRuntimeProcess, KeepsOutputUpToSixteenMebibytes) {
  const auto produce = [](std::size_t bytes) {
    return processRun("/usr/bin/head", {"-c", std::to_string(bytes), "/dev/zero"});
  };
  EXPECT_EQ(LocalSearchRuntime::runProcess(produce(LocalSearchRuntime::outputLimit)).size(),
            LocalSearchRuntime::outputLimit);
  EXPECT_EQ(failureOf([&] { LocalSearchRuntime::runProcess(produce(LocalSearchRuntime::outputLimit + 1)); }),
            "Local search response exceeded 16 MiB.");
}

TEST(LocalSearchRuntimeProcess, GivesInputEnvironmentAndFolder) {
  const TemporaryFolder folder("search-runtime");
  LocalSearchRuntime::ProcessRun withoutInput = processRun("/bin/sh", {"-c", "wc -c; echo \"$NAME\"; pwd"});
  withoutInput.environment = {{"NAME", "given"}};
  withoutInput.currentDirectory = folder.path();
  const std::string output = LocalSearchRuntime::runProcess(withoutInput, {{"NAME", "inherited"}, {"PATH", "/bin"}});
  EXPECT_EQ(output, "0\ngiven\n" + folder.path().string() + "\n");

  LocalSearchRuntime::ProcessRun withInput = processRun("/bin/cat", {});
  withInput.input = "bytes in";
  EXPECT_EQ(LocalSearchRuntime::runProcess(withInput), "bytes in");
}

TEST(LocalSearchRuntime, PassageIDJoinsTheAnchorFields) {
  const TranscriptSearchAnchor anchor{.transcriptID = testing::fixtureUuid("6F9619FF-8B86-D011-B42D-00C04FC964FF"),
                                      .revision = "r7",
                                      .message = 2,
                                      .block = 0,
                                      .location = 15,
                                      .length = 40};
  EXPECT_EQ(LocalSearchRuntime::passageID(anchor), "6F9619FF-8B86-D011-B42D-00C04FC964FF:r7:2:0:15:40");
  TranscriptSearchAnchor colon = anchor;
  colon.revision = "a:b";
  EXPECT_EQ(LocalSearchRuntime::passageID(colon), "6F9619FF-8B86-D011-B42D-00C04FC964FF:a:b:2:0:15:40");
}

TEST(LocalSearchRuntime, FindsTheAddOnInTheSupportFolder) {
  const auto environment = Environment::fromVariables({{"HOME", "/home/ada"}});
  EXPECT_EQ(LocalSearchRuntime::addonDirectory(environment), "/home/ada/.local/share/Tessaryn/addons/local-search");
  const TranscriptSearchConfig config;
  EXPECT_EQ(LocalSearchRuntime::nodeURL(config, environment),
            "/home/ada/.local/share/Tessaryn/addons/local-search/runtime/bin/node");
  EXPECT_EQ(LocalSearchRuntime::moduleURL(config, environment), "/home/ada/.local/share/Tessaryn/addons/local-search");
}

// A working folder that holds resources of its own, where a lookup by the name the program was
// started by would land, never supplies the adapter.
TEST(CoreResources, TheWorkingFolderNeverSuppliesAResource) {
  const TemporaryFolder folder{"core-resources"};
  for (const auto* place : {"share/tessaryn", "work/share/tessaryn"}) {
    writeFixtureFile(folder / place / "local-search.mjs", "// not ours\n");
  }
  std::filesystem::create_directories(folder / "work/bin");
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(folder / "work/bin");
  const std::vector<std::filesystem::path> folders = CoreResources::standardFolders();
  const auto script = CoreResources(folders).file("local-search", "mjs");
  std::filesystem::current_path(before);

  ASSERT_FALSE(folders.empty());
  EXPECT_TRUE(folders.front().is_absolute()) << folders.front();
  const std::string found = script.value_or("").string();
  EXPECT_FALSE(found.empty());
  EXPECT_FALSE(found.starts_with(folder.path().string())) << found;
  EXPECT_EQ(folders.front(),
            std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "share" / "tessaryn");
}

}  // namespace
}  // namespace tessaryn
