// The adapter script with the real search package and Node.js 24, from the pinned test packages.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/error_message.hpp"
#include "support/library/npm_test_packages.hpp"
#include "support/library/search_store_fixture.hpp"
#include "support/temporary_folder.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/json/value.hpp"
#include "tessaryn/foundation/os/child_process.hpp"
#include "tessaryn/foundation/text/utf16.hpp"
#include "tessaryn/library/search/local_search_runtime.hpp"
#include "tessaryn/library/search/transcript_search_link.hpp"
#include "tessaryn/library/search/transcript_search_position.hpp"

namespace tessaryn {
namespace {

using testing::NpmTestPackages;
using testing::storeTranscript;
using testing::TemporaryFolder;
using testing::transcriptOfPassages;
using testing::writeFixtureFile;

const Uuid zooID = testing::fixtureUuid("6F9619FF-8B86-D011-B42D-00C04FC964FF");
const Uuid farmID = testing::fixtureUuid("0A1B2C3D-4E5F-4061-8273-9485A6B7C8D9");

struct AdapterStore {
  TemporaryFolder folder{"search-adapter"};
  LocalSearchRuntime::Context context = testing::installedSearchContext(folder.path());

  json::Value run(std::string_view operation, const json::Value::Object& arguments = {}) const {
    return json::parse(LocalSearchRuntime::run(operation, arguments, context));
  }

  TranscriptSearchResponse search(std::string query, std::int64_t limit = 10) const {
    TranscriptSearchQuery search;
    search.query = std::move(query);
    search.scope = "all";
    search.limit = limit;
    return LocalSearchRuntime::search(search, context);
  }

  bool exists(const std::filesystem::path& relative) const {
    return std::filesystem::exists(context.storeRoot / relative);
  }
  bool isEmptyOrMissing(const std::filesystem::path& relative) const {
    return !exists(relative) || std::filesystem::is_empty(context.storeRoot / relative);
  }
};

std::string failureOf(const std::function<void()>& work) { return testing::errorMessageOf(work, "(no failure)"); }

// The text that a hit's link names, found as the desktop finds it: the link parsed back into an
// anchor, the anchor placed in the transcript's passages.
std::string textBehindLink(const TranscriptSearchHit& hit, const Transcript& transcript) {
  const auto anchor = TranscriptSearchLink::anchor(hit.openURL);
  if (!anchor) return "(no anchor)";
  if (!TranscriptSearchPosition::resolve(*anchor, transcript.segments)) return "(no position)";
  const std::u16string units = toUtf16(transcript.segments.at(anchor->message).text);
  return fromUtf16(std::u16string_view(units).substr(anchor->location, anchor->length));
}

TEST(LocalSearchAdapter, FindsAPassageBehindEmojiAndItsLinkLeadsBackToIt) {
  const AdapterStore store;
  const Transcript zoo = transcriptOfPassages(zooID, "Zoo call", {"hello there", "😀👍🏽 we saw the kangaroos today"});
  storeTranscript(store.context.storeRoot, zoo);
  storeTranscript(store.context.storeRoot, transcriptOfPassages(farmID, "Farm call", {"cows and goats"}));

  store.run("index");
  const TranscriptSearchStatus status = LocalSearchRuntime::status(store.context);
  EXPECT_TRUE(status.installed);
  EXPECT_EQ(status.transcripts, 2);
  EXPECT_EQ(status.passages, 3);
  EXPECT_EQ(status.pendingTranscripts, 0);
  EXPECT_TRUE(status.indexedAt.has_value());

  const TranscriptSearchResponse response = store.search("kangaroos");
  ASSERT_EQ(response.results.size(), 1U);
  const TranscriptSearchHit& hit = response.results[0];
  EXPECT_EQ(hit.title, "Zoo call");
  EXPECT_EQ(hit.anchor.transcriptID, zooID);
  EXPECT_EQ(hit.anchor.message, 1);
  EXPECT_FALSE(hit.stale);
  EXPECT_EQ(textBehindLink(hit, zoo), "kangaroos");
  EXPECT_EQ(hit.id, LocalSearchRuntime::passageID(hit.anchor));

  const json::Value passage = json::parse(LocalSearchRuntime::passage(hit.anchor, store.context));
  EXPECT_EQ(passage.at("text").asString(), "kangaroos");
  EXPECT_EQ(passage.at("blockText").asString(), "😀👍🏽 we saw the kangaroos today");

  // Readers leave no marker behind, and the index no lock.
  EXPECT_TRUE(store.isEmptyOrMissing("search-readers"));
  EXPECT_FALSE(store.exists("search/index.lock"));
  struct stat info{};
  ASSERT_EQ(::stat((store.context.storeRoot / "search/status.json").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600U);
}

// A passage whose block list is empty is one text block, for the index as for its links.
TEST(LocalSearchAdapter, AnEmptyBlockListIsThePassageWhole) {
  const AdapterStore store;
  Transcript zoo = transcriptOfPassages(zooID, "Zoo call", {"🦘 a koala slept"});
  zoo.segments[0].agentBlocks = std::vector<AgentChatBlock>{};
  storeTranscript(store.context.storeRoot, zoo);
  store.run("index");

  const TranscriptSearchResponse response = store.search("koala");
  ASSERT_EQ(response.results.size(), 1U);
  EXPECT_EQ(textBehindLink(response.results[0], zoo), "koala");
  const json::Value passage = json::parse(LocalSearchRuntime::passage(response.results[0].anchor, store.context));
  EXPECT_EQ(passage.at("text").asString(), "koala");
}

TEST(LocalSearchAdapter, IndexesOnlyWhatChangedAndForgetsDeletedTranscripts) {
  const AdapterStore store;
  storeTranscript(store.context.storeRoot, transcriptOfPassages(zooID, "Zoo call", {"kangaroos hop"}));
  storeTranscript(store.context.storeRoot, transcriptOfPassages(farmID, "Farm call", {"cows and goats"}));
  const json::Value first = store.run("index");
  EXPECT_EQ(first.at("indexed").asInt64(), 2);

  storeTranscript(store.context.storeRoot, transcriptOfPassages(farmID, "Farm call", {"sheep and goats"}));
  std::filesystem::remove(store.context.storeRoot / "transcripts" / (zooID.text() + ".json"));
  EXPECT_EQ(LocalSearchRuntime::status(store.context).pendingTranscripts, 1);

  const json::Value second = store.run("index");
  EXPECT_EQ(second.at("indexed").asInt64(), 1);
  EXPECT_EQ(second.at("removed").asInt64(), 1);
  EXPECT_TRUE(store.search("kangaroos").results.empty());
  EXPECT_TRUE(store.search("cows").results.empty());
  EXPECT_EQ(store.search("sheep").results.size(), 1U);
  EXPECT_FALSE(store.exists("search/passages/" + zooID.text()));

  const json::Value third = store.run("index");
  EXPECT_EQ(third.at("unchanged").asInt64(), 1);
  EXPECT_EQ(third.at("indexed").asInt64(), 0);
}

TEST(LocalSearchAdapter, FiltersBeyondWhatThePackageCanAndMarksChangedTranscripts) {
  const AdapterStore store;
  std::vector<std::string> passages(30, "wombat burrow notes");
  storeTranscript(store.context.storeRoot, transcriptOfPassages(zooID, "Zoo call", passages));
  store.run("index");

  const TranscriptSearchResponse limited = store.search("wombat", 5);
  EXPECT_EQ(limited.results.size(), 5U);
  EXPECT_TRUE(limited.truncated);

  TranscriptSearchQuery chats;
  chats.query = "wombat";
  chats.scope = "chats";
  chats.limit = 5;
  EXPECT_TRUE(LocalSearchRuntime::search(chats, store.context).results.empty());

  storeTranscript(store.context.storeRoot, transcriptOfPassages(zooID, "Zoo call (edited)", passages));
  const TranscriptSearchResponse stale = store.search("wombat", 1);
  ASSERT_EQ(stale.results.size(), 1U);
  EXPECT_TRUE(stale.results[0].stale);
  EXPECT_EQ(failureOf([&] { LocalSearchRuntime::passage(stale.results[0].anchor, store.context); }),
            "This transcript changed since it was searched. Search again.");
}

// An imported chat whose second message is a tool call, reviewed by an internal review chat.
Transcript chatOf(const Uuid& id, std::string title, AgentChatKind kind, const std::optional<Uuid>& parent) {
  Transcript chat = transcriptOfPassages(id, std::move(title), {"ask about wombat burrows", "grep wombat burrows.txt"});
  chat.source = "agent-codex";
  chat.segments[1].agentBlocks = std::vector<AgentChatBlock>{{AgentChatBlockKind::toolCall, "shell", "c1", 0, 23}};
  AgentChatHierarchy hierarchy;
  hierarchy.kind = kind;
  hierarchy.parentTranscriptID = parent;
  hierarchy.rootTranscriptID = parent;
  chat.agentProvenance = AgentTranscriptProvenance{"codex", "thread", "r1", chat.startedAt, hierarchy};
  return chat;
}

TEST(LocalSearchAdapter, KeepsToolsReviewsAndScopesApart) {
  AdapterStore store;
  storeTranscript(store.context.storeRoot, chatOf(zooID, "Wombat chat", AgentChatKind::conversation, std::nullopt));
  storeTranscript(store.context.storeRoot, chatOf(farmID, "Wombat review", AgentChatKind::internalReview, zooID));
  store.run("index");

  const auto hits = [&](const std::string& arguments) {
    const json::Value reply = store.run("search", json::parse(arguments).asObject());
    std::vector<std::string> found;
    for (const auto& hit : reply.at("results").asArray()) {
      found.push_back(hit.at("title").asString() + "/" + hit.at("contentKind").asString());
    }
    std::sort(found.begin(), found.end());
    return found;
  };
  using Found = std::vector<std::string>;
  EXPECT_EQ(hits(R"({"query":"wombat","scope":"chats"})"), Found{"Wombat chat/text"});
  EXPECT_EQ(hits(R"({"query":"wombat","scope":"meetings"})"), Found{});
  EXPECT_EQ(hits(R"({"query":"wombat","includeReviews":true})"), (Found{"Wombat chat/text", "Wombat review/text"}));
  // Tool payloads are searched only once they are indexed.
  EXPECT_EQ(hits(R"({"query":"grep","includeTools":true})"), Found{});
  store.context.config.indexTools = true;
  store.run("index");
  EXPECT_EQ(hits(R"({"query":"grep","includeTools":true})"), Found{"Wombat chat/tool"});
  EXPECT_EQ(hits(R"({"query":"grep"})"), Found{});

  const json::Value review =
      store.run("search", json::parse(R"({"query":"ask","includeReviews":true,"source":"agent-codex"})").asObject());
  int reviews = 0;
  for (const auto& hit : review.at("results").asArray()) {
    if (hit.at("title").asString() != "Wombat review") continue;
    ++reviews;
    ASSERT_EQ(hit.at("ancestors").asArray().size(), 1U);
    EXPECT_EQ(hit.at("ancestors").asArray()[0].at("title").asString(), "Wombat chat");
    EXPECT_EQ(hit.at("chatKind").asString(), "internalReview");
  }
  EXPECT_EQ(reviews, 1);
  EXPECT_EQ(hits(R"({"query":"wombat","includeReviews":true,"source":"agent-claude"})"), Found{});
  EXPECT_EQ(hits(R"({"query":"wombat","includeReviews":true,"before":"2020-01-01T00:00:00Z"})"), Found{});
}

TEST(LocalSearchAdapter, RefusesArgumentsBeforeUsingThem) {
  const AdapterStore store;
  storeTranscript(store.context.storeRoot, transcriptOfPassages(zooID, "Zoo call", {"kangaroos hop"}));
  store.run("index");

  const auto searchWith = [&](const std::string& arguments) {
    return failureOf([&] { store.run("search", json::parse(arguments).asObject()); });
  };
  EXPECT_EQ(searchWith(R"({"query":"kangaroos","limit":"5) UNION SELECT 1 --"})"),
            "limit must be a whole number from 1 to 100.");
  EXPECT_EQ(searchWith(R"({"query":"kangaroos","limit":1e9})"), "limit must be a whole number from 1 to 100.");
  EXPECT_EQ(searchWith(R"({"query":"kangaroos","limit":2.5})"), "limit must be a whole number from 1 to 100.");
  EXPECT_EQ(searchWith(R"({"query":"kangaroos","scope":"everything"})"),
            "The search scope must be all, meetings or chats.");
  EXPECT_EQ(searchWith(R"({"query":"kangaroos","from":"yesterday"})"), "from must be a date in ISO 8601 form.");

  const auto passageWith = [&](const std::string& passageID) {
    json::Value::Object arguments;
    arguments["passageID"] = passageID;
    return failureOf([&] { store.run("get_passage", arguments); });
  };
  const std::string refusal = "The passage ID is not one that a search returned.";
  for (const std::string& passageID :
       {std::string("../../etc/passwd:0123456789abcdef:0:0:0:1"), zooID.text() + ":0123456789abcdef:0:0:0:0",
        zooID.text() + ":0123456789abcdef:0:0:0:12001", zooID.text() + ":0123456789abcdeg:0:0:0:1",
        zooID.text() + ":0123456789abcdef:-1:0:0:1"}) {
    EXPECT_EQ(passageWith(passageID), refusal) << passageID;
  }
  EXPECT_EQ(failureOf([&] { store.run("rebuild"); }), R"(Local search has no operation "rebuild".)");

  LocalSearchRuntime::Context off = store.context;
  off.config.enabled = false;
  EXPECT_EQ(failureOf([&] { LocalSearchRuntime::run("search", {{"query", "kangaroos"}}, off); }),
            "Local Search is turned off. Turn it on in Settings first.");
}

TEST(LocalSearchAdapter, CompactsTheIndex) {
  const AdapterStore store;
  storeTranscript(store.context.storeRoot, transcriptOfPassages(zooID, "Zoo call", {"kangaroos hop"}));
  store.run("index");
  const json::Value compacted = store.run("compact");
  EXPECT_TRUE(compacted.at("compacted").asBool());
  EXPECT_EQ(store.search("kangaroos").results.size(), 1U);
  EXPECT_FALSE(store.exists("search/index.lock"));
}

// A search package whose index update never ends, so that the run can be stopped in the middle.
TEST(LocalSearchAdapter, DropsTheIndexLockWhenTerminated) {
  const AdapterStore store;
  storeTranscript(store.context.storeRoot, transcriptOfPassages(zooID, "Zoo call", {"kangaroos hop"}));
  const auto module = store.folder / "hanging";
  writeFixtureFile(module / "node_modules/@tobilu/qmd/dist/index.js",
                   "import fs from 'node:fs';\n"
                   "export async function createStore(options) {\n"
                   "  return { update: () => { fs.writeFileSync(options.dbPath + '.started', ''); "
                   "return new Promise((resolve) => setTimeout(resolve, 1e9)); }, close: async () => {} };\n"
                   "}\n");
  LocalSearchRuntime::ProcessRun run;
  run.executable = NpmTestPackages::installed().node();
  run.arguments = {LocalSearchRuntime::adapterURL().string()};
  run.input = R"({"operation":"index","args":{},"config":{"enabled":true,"agentAccess":true,"indexTools":false},)"
              R"("storeRoot":")" +
              store.context.storeRoot.string() + R"(","modulePath":")" + module.string() + R"("})";
  run.timeoutSeconds = 3;
  EXPECT_EQ(failureOf([&] { LocalSearchRuntime::runProcess(run); }), "Local search timed out. Retry the operation.");
  EXPECT_TRUE(store.exists("search/index.sqlite.started"));
  EXPECT_FALSE(store.exists("search/index.lock"));
}

}  // namespace
}  // namespace tessaryn
