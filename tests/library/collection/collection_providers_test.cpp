#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "collection_fixture.hpp"
#include "tessaryn/library/store/json_file_store.hpp"

namespace tessaryn {
namespace {

using testing::CollectionFixture;
using testing::notePath;
using testing::sessionFile;
using testing::writeFixtureFile;
namespace fs = std::filesystem;

struct ProviderInput {
  AgentTranscriptProvider provider;
  std::string file;  ///< Below the input folder.
  std::string bytes;
};

const std::vector<ProviderInput> providerInputs = {
    {AgentTranscriptProvider::claudeCode, "s.jsonl", sessionFile("s", 2)},
    {AgentTranscriptProvider::claude, "export.json",
     R"([{"uuid":"c1","name":"One","chat_messages":[{"sender":"human","text":"Hello"}]}])"},
    {AgentTranscriptProvider::chatgpt, "conversations.json",
     R"([{"id":"g1","title":"Two","mapping":{"a":{"message":{"author":{"role":"user"},"content":{"parts":["Hi"]}}}}}])"},
    {AgentTranscriptProvider::codex, "thread.json",
     R"({"id":"t1","turns":[{"items":[{"type":"agentMessage","text":"Done"}]}]})"},
    {AgentTranscriptProvider::grok, "grok.json",
     R"({"conversations":[{"conversation":{"id":"k1","title":"Three"},"responses":[{"response":)"
     R"({"_id":"r1","conversation_id":"k1","message":"Hey","sender":"human","create_time":1709287200}}]}]})"},
    {AgentTranscriptProvider::copilot, "chatSessions/a.json",
     R"({"version":3,"sessionId":"v1","requests":[{"message":{"text":"Fix it"},"response":["Fixed"]}]})"},
    {AgentTranscriptProvider::copilotCLI, "session-state/abc/events.jsonl",
     R"({"type":"session.start","data":{"sessionId":"abc","startTime":"2024-05-01T10:00:00.000Z"}})"
     "\n"
     R"({"type":"user.message","data":{"content":"List the files"}})"
     "\n"},
};

TEST(CollectionProviders, EveryProviderIsCollectedWithNotesAndThenFoundUnchanged) {
  for (const ProviderInput& entry : providerInputs) {
    CollectionFixture fixture;
    writeFixtureFile(fixture.input / entry.file, entry.bytes);
    AgentTranscriptSource source = fixture.source(entry.provider);
    if (entry.provider == AgentTranscriptProvider::copilot)
      source.inputPath = (fixture.input / "chatSessions").string();
    if (entry.provider == AgentTranscriptProvider::copilotCLI) {
      source.inputPath = (fixture.input / "session-state").string();
    }
    const AgentCollectionReport first = fixture.collect({source});
    EXPECT_EQ(first.imported, 1) << rawValue(entry.provider);
    EXPECT_EQ(first.exported, 1) << rawValue(entry.provider);
    EXPECT_TRUE(first.errors.empty()) << rawValue(entry.provider) << ": " << first.errors.front();
    const AgentArchiveEntry row = fixture.manifest()[0];
    EXPECT_TRUE(fs::exists(notePath(row))) << rawValue(entry.provider);
    EXPECT_EQ(fixture.transcript(row.transcriptID).source, "agent-" + std::string(rawValue(entry.provider)));

    const AgentCollectionReport second = fixture.collect({source});
    EXPECT_EQ(second.unchanged, 1) << rawValue(entry.provider);
    EXPECT_EQ(second.imported + second.exported, 0) << rawValue(entry.provider);
  }
}

// A run killed at any moment leaves nothing that the next run cannot finish.
TEST(CollectionProviders, ARunKilledMidwayIsCompletedByTheNextWithoutBlockingAnyChat) {
  constexpr int sessions = 40;
  for (const int delayMilliseconds : {3, 8, 15, 30}) {
    CollectionFixture fixture;
    for (int index = 0; index < sessions; ++index) {
      writeFixtureFile(fixture.input / ("s" + std::to_string(index) + ".jsonl"),
                       sessionFile("s" + std::to_string(index), 3 + index % 4));
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      fixture.collect();
      ::_exit(0);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMilliseconds));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);

    const AgentCollectionReport report = fixture.collect();
    EXPECT_TRUE(report.errors.empty()) << delayMilliseconds << " ms: " << report.errors.front();
    const ArchiveManifest manifest = fixture.manifest();
    ASSERT_EQ(manifest.size(), static_cast<std::size_t>(sessions)) << delayMilliseconds;
    for (int index = 0; index < sessions; ++index) {
      const AgentArchiveEntry row = fixture.row("s" + std::to_string(index));
      EXPECT_EQ(fixture.transcript(row.transcriptID).segments.size(), static_cast<std::size_t>(3 + index % 4));
      EXPECT_TRUE(row.exportedSnapshot.has_value());
      EXPECT_TRUE(fs::exists(notePath(row)));
    }
    EXPECT_EQ(fixture.collect().unchanged, sessions);
  }
}

}  // namespace
}  // namespace tessaryn
