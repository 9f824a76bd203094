#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "scripted_codex.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/json/activity_wire.hpp"
#include "tessaryn/library/chats/codex/codex_transcript_reader.hpp"

namespace tessaryn {
namespace {

namespace fs = std::filesystem;
using json::Value;
using testing::readFixtureFile;
using testing::ScriptedCodex;
using testing::TemporaryFolder;

Value::Object thread(std::string id, std::optional<std::string> name = std::nullopt, std::string status = "idle") {
  Value::Object entry{{"id", std::move(id)}, {"status", Value::Object{{"type", std::move(status)}}}, {"cwd", "/w"}};
  if (name) entry.emplace("name", *name);
  return entry;
}

Value::Object turn(std::string id) {
  return {{"id", std::move(id)}, {"items", Value::Array{Value::Object{{"type", "userMessage"}, {"text", "a/b"}}}}};
}

/// Two pages of active threads (with entries to skip), an archived page that repeats one of them,
/// and the turns of each.
Value::Object history(std::string firstName = "First", std::string secondStatus = "idle") {
  const Value::Array firstPage{thread("a/b", firstName), thread("t2", std::nullopt, std::move(secondStatus)),
                               Value::Object{}, Value::Object{{"id", 5}}};
  const Value::Array secondPage{thread("ab?", "Third")};
  const Value::Array archivedPage{thread("t2", "renamed when archived"), thread("old", "Archived one")};
  return {
      {"threads",
       Value::Object{{"active", Value::Array{firstPage, secondPage}}, {"archived", Value::Array{archivedPage}}}},
      {"turns", Value::Object{{"a/b", Value::Array{turn("u1"), turn("u2")}}, {"ab?", Value::Array{turn("v1")}}}},
  };
}

/// The file a thread must have: its header with sorted keys, then its turns.
std::string expectedFile(Value::Object entry, bool archived, const std::vector<Value::Object>& turns) {
  const std::string* name = entry.contains("name") ? &entry.at("name").asString() : nullptr;
  entry.insert_or_assign("title", name ? *name : std::string("Codex conversation"));
  entry.insert_or_assign("archived", archived);
  std::string file = ActivityWire::encode(Value(entry));
  file.pop_back();
  file += ",\"turns\":[";
  for (std::size_t index = 0; index < turns.size(); ++index) {
    if (index > 0) file += ",";
    file += ActivityWire::encode(Value(turns[index]));
  }
  return file + "]}";
}

class CodexHistoryExport : public ::testing::Test {
 protected:
  CodexHistoryExportReport run(Value::Object scenario, std::uint64_t freeBytes = std::uint64_t{100} << 30,
                               double lifetimeSeconds = 60) {
    const ScriptedCodex server(std::move(scenario));
    space_.set(freeBytes);
    CodexExportOptions options{.client = server.options(lifetimeSeconds), .space = &space_};
    auto report = CodexTranscriptReader::exportHistory(server.executable(), destination(), options);
    lastServer_ = server.pid();
    return report;
  }

  fs::path destination() const { return folder_ / "agent-imports/codex-history"; }
  std::string file(const std::string& name) const { return readFixtureFile(destination() / name); }

  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(destination())) found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
  }

  static CodexHistoryExportReport report(std::int64_t exported, std::int64_t unchanged,
                                         std::vector<std::string> errors = {}) {
    return {exported, unchanged, std::move(errors)};
  }

  TemporaryFolder folder_;
  FixedVolumeSpace space_{0};
  pid_t lastServer_ = 0;
};

TEST_F(CodexHistoryExport, WritesEveryThreadPageByPage) {
  EXPECT_EQ(run(history()), report(4, 0));
  EXPECT_EQ(names(), (std::vector<std::string>{".metadata", "YS9i.json", "YWI_.json", "b2xk.json", "dDI.json"}));
  EXPECT_EQ(file("YS9i.json"), expectedFile(thread("a/b", "First"), false, {turn("u1"), turn("u2")}));
  // Listed again in the archived pass, the thread keeps what the active pass found.
  EXPECT_EQ(file("dDI.json"), expectedFile(thread("t2"), false, {}));
  EXPECT_EQ(file("b2xk.json"), expectedFile(thread("old", "Archived one"), true, {}));
  Value::Object signature = thread("a/b", "First");
  signature.erase("status");
  EXPECT_EQ(file(".metadata/YS9i.json"), ActivityWire::encode(Value(signature)));

  struct stat status{};
  ASSERT_EQ(::stat(destination().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0700u);
  ASSERT_EQ(::stat((destination() / ".metadata").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0700u);
  ASSERT_EQ(::stat((destination() / "YS9i.json").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  EXPECT_FALSE(testing::processExists(lastServer_));
}

TEST_F(CodexHistoryExport, RewritesOnlyThreadsThatChanged) {
  ASSERT_EQ(run(history()), report(4, 0));
  EXPECT_EQ(run(history()), report(0, 4));

  // A new status alone keeps the file; a new name rewrites it; a lost signature rewrites it too.
  fs::remove(destination() / ".metadata/b2xk.json");
  EXPECT_EQ(run(history("First again", "busy")), report(2, 2));
  EXPECT_EQ(file("YS9i.json"), expectedFile(thread("a/b", "First again"), false, {turn("u1"), turn("u2")}));
  EXPECT_EQ(file("dDI.json"), expectedFile(thread("t2"), false, {}));
}

TEST_F(CodexHistoryExport, ReadsWholeThreadsFromAServerWithoutTurnPages) {
  Value::Object scenario = history();
  scenario.emplace("noTurnPages", true);
  EXPECT_EQ(run(scenario), report(4, 0));
  EXPECT_EQ(file("YS9i.json"), expectedFile(thread("a/b", "First"), false, {turn("u1"), turn("u2")}));
}

TEST_F(CodexHistoryExport, KeepsGoingPastAThreadThatFails) {
  Value::Object scenario = history();
  // The unknown method on a later page is no reason to fall back: that thread fails alone.
  scenario.emplace("unknownAfter", Value::Object{{"a/b", 1}});
  const std::string longID(129, 'z');
  scenario.at("threads").asObject().at("archived").asArray()[0].asArray().emplace_back(thread(longID));
  EXPECT_EQ(run(scenario),
            report(3, 0,
                   {"Codex thread a/b: Codex read-only history request failed (code -32601).",
                    "Codex thread " + longID + ": Configuration error: Unsupported Codex thread identifier."}));
  EXPECT_EQ(names(), (std::vector<std::string>{".metadata", "YWI_.json", "b2xk.json", "dDI.json"}));
}

TEST_F(CodexHistoryExport, StopsWhenTheDiskRunsLowAndKeepsWhatWasThere) {
  ASSERT_EQ(run(history()), report(4, 0));
  EXPECT_EQ(run(history("Renamed"), std::uint64_t{2} << 30), report(1, 3));  // exactly the floor is enough room
  const std::string before = file("YS9i.json");
  const auto low = run(history("Renamed again"), (std::uint64_t{2} << 30) - 1);
  EXPECT_EQ(low, report(0, 0, {"Collection paused: less than 2 GiB of local storage is available."}));
  EXPECT_EQ(file("YS9i.json"), before);
  EXPECT_EQ(names(), (std::vector<std::string>{".metadata", "YS9i.json", "YWI_.json", "b2xk.json", "dDI.json"}));
}

TEST_F(CodexHistoryExport, StopsAtARepeatedThreadCursor) {
  Value::Object scenario = history();
  scenario.insert_or_assign("repeatCursor", true);
  EXPECT_EQ(run(scenario), report(3, 0, {"Codex repeated a thread cursor. Collection stopped."}));
}

TEST_F(CodexHistoryExport, EndsAHangingServerAtItsDeadline) {
  Value::Object scenario = history();
  scenario.emplace("hangOn", "thread/turns/list");
  EXPECT_EQ(run(scenario, std::uint64_t{100} << 30, 1.0),
            report(0, 0, {"Codex collection stopped or timed out. No inference was requested."}));
  EXPECT_FALSE(testing::processExists(lastServer_));
  EXPECT_EQ(names(), std::vector<std::string>{".metadata"});
}

TEST_F(CodexHistoryExport, BuildsTheSameConversationsInMemory) {
  const ScriptedCodex server(history());
  const Value conversations = json::parse(CodexTranscriptReader::exportData(server.executable(), server.options()));
  ASSERT_EQ(conversations.asArray().size(), 4u);
  const Value& first = conversations.asArray()[0];
  EXPECT_EQ(first.at("title"), Value("First"));
  EXPECT_EQ(first.at("turns"), Value(Value::Array{turn("u1"), turn("u2")}));
  EXPECT_EQ(conversations.asArray()[3].at("archived"), Value(true));

  Value::Object failing = history();
  failing.emplace("unknownAfter", Value::Object{{"a/b", 1}, {"ab?", 0}});
  const ScriptedCodex broken(failing);
  try {
    CodexTranscriptReader::exportData(broken.executable(), broken.options());
    ADD_FAILURE() << "no error";
  } catch (const TessarynError& error) {
    EXPECT_EQ(error.message(), "Codex thread a/b: Codex read-only history request failed (code -32601).");
  }
}

TEST(CodexThreadFileName, IsTheURLSafeBase64OfTheID) {
  EXPECT_EQ(CodexTranscriptReader::threadFileName("a/b"), "YS9i");
  EXPECT_EQ(CodexTranscriptReader::threadFileName("ab?"), "YWI_");
  EXPECT_EQ(CodexTranscriptReader::threadFileName("\xFB\xFF"), "-_8");
  EXPECT_EQ(CodexTranscriptReader::threadFileName(std::string(128, 'x')).size(), 171u);
  EXPECT_THROW(CodexTranscriptReader::threadFileName(""), TessarynError);
  EXPECT_THROW(CodexTranscriptReader::threadFileName(std::string(129, 'x')), TessarynError);
}

}  // namespace
}  // namespace tessaryn
