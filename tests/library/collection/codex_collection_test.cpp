#include <gtest/gtest.h>

#include "collection_fixture.hpp"
#include "tessaryn/foundation/json/activity_wire.hpp"
#include "tessaryn/foundation/json/value.hpp"

namespace tessaryn {
namespace {

using json::Value;
using testing::CollectionFixture;
using testing::notePath;
using testing::testDataPath;
using testing::writeFixtureFile;
namespace fs = std::filesystem;

Value::Object thread(std::string id, std::string name) {
  return {{"id", std::move(id)}, {"name", std::move(name)}, {"status", Value::Object{{"type", "idle"}}}, {"cwd", "/w"}};
}

Value::Object turn(std::string id, std::string text) {
  return {{"id", std::move(id)},
          {"items", Value::Array{Value::Object{{"type", "userMessage"}, {"text", std::move(text)}}}}};
}

// The Codex agent stands behind the scripted app server of the Codex export's tests.
class CodexCollectionTest : public ::testing::Test, protected CollectionFixture {
 protected:
  CodexCollectionTest() {
    const Value::Object scenario{
        {"threads", Value::Object{{"active", Value::Array{Value::Array{thread("t1", "Lead"), thread("t2", "Helper")}}},
                                  {"archived", Value::Array{}}}},
        {"turns",
         Value::Object{{"t1", Value::Array{turn("u1", "Plan it")}}, {"t2", Value::Array{turn("v1", "Do it")}}}},
        {"log", (home / "received.log").string()},
        {"pidFile", (home / "server.pid").string()},
    };
    writeFixtureFile(home / "scenario.json", ActivityWire::encode(Value(scenario)));
    writeFixtureFile(codex, "#!/bin/sh\nexec /usr/bin/python3 -u '" +
                                testDataPath("library/chats/codex_app_server.py").string() + "' \"$@\"\n");
    fs::permissions(codex, fs::perms::owner_all);
  }

  AgentCollectionReport collectCodex() const {
    AgentCollectionOptions options = this->options();
    options.codex.client.lifetimeSeconds = 60;
    options.codex.client.environment =
        ProcessEnvironment{{"PATH", "/usr/bin:/bin"}, {"SCENARIO", (home / "scenario.json").string()}};
    options.codex.space = &space;
    AgentTranscriptSource source = this->source(AgentTranscriptProvider::codex);
    source.inputPath = codex.string();
    return AgentTranscriptCollector(options).collect({.sources = {source}, .enabled = true, .intervalMinutes = 60},
                                                     store);
  }

  fs::path codex = home / "bin" / "codex";
};

TEST_F(CodexCollectionTest, TheAgentsThreadsAreExportedIntoTheStoreAndCollectedFromThere) {
  const AgentCollectionReport first = collectCodex();
  EXPECT_TRUE(first.errors.empty()) << first.errors.front();
  EXPECT_EQ(first.imported, 2);
  EXPECT_EQ(first.exported, 2);

  const ArchiveManifest rows = manifest();
  ASSERT_EQ(rows.size(), 2U);
  const AgentArchiveEntry& lead = rows[0];
  EXPECT_TRUE(fs::path(lead.inputPath.value_or("")).parent_path() == store / "agent-imports" / "codex-history");
  // The revision is the exported thread file itself.
  const fs::path revision = store / "agent-imports" / lead.transcriptID.text() / (lead.revisionID + ".source");
  EXPECT_EQ(fs::hard_link_count(revision), 2U);
  EXPECT_EQ(transcript(lead.transcriptID).title, "Lead");
  EXPECT_TRUE(fs::exists(notePath(lead)));

  const AgentCollectionReport second = collectCodex();
  EXPECT_TRUE(second.errors.empty()) << second.errors.front();
  EXPECT_EQ(second.unchanged, 2);
  EXPECT_EQ(second.imported + second.exported, 0);
}

}  // namespace
}  // namespace tessaryn
