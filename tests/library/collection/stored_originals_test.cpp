// Each revision of a chat keeps its original once: a run killed while it stores, compresses or
// records an original leaves nothing that the next run does not take up, and a revision whose
// original is gone never blocks its chat.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "collection_fixture.hpp"
#include "support/disk/disk_kill_point.hpp"
#include "support/disk/failing_disk.hpp"
#include "support/random_kills.hpp"
#include "tessaryn/library/archive/raw_source_archive.hpp"
#include "tessaryn/library/collection/chat_originals.hpp"
#include "tessaryn/library/store/json_file_store.hpp"

namespace tessaryn {
namespace {

namespace fs = std::filesystem;
using testing::CollectionFixture;
using testing::DiskCall;
using testing::DiskCallCounts;
using testing::DiskKillPoint;
using testing::FailingDisk;
using testing::sessionFile;
using testing::writeFixtureFile;

// Sessions of these many lines are large enough to be kept compressed.
constexpr int earlierLines = 800;
constexpr int grownLines = 900;

std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::ranges::sort(names);
  return names;
}

bool isOriginalName(const std::string& name) { return RawSourceArchive::revisionID(name).has_value(); }

class StoredOriginalsTest : public ::testing::Test, protected CollectionFixture {
 protected:
  fs::path imports() const { return store / "agent-imports"; }
  fs::path chatFolder(const AgentArchiveEntry& chat) const { return imports() / chat.transcriptID.text(); }

  // The stored forms of every revision of the chat, by name.
  std::vector<std::string> originalsOf(const AgentArchiveEntry& chat) const {
    std::vector<std::string> names = namesIn(chatFolder(chat));
    std::erase_if(names, [](const std::string& name) { return !isOriginalName(name); });
    return names;
  }
  std::vector<std::string> hiddenIn(const AgentArchiveEntry& chat) const {
    std::vector<std::string> names = namesIn(chatFolder(chat));
    std::erase_if(names, [](const std::string& name) { return !name.starts_with('.'); });
    return names;
  }

  // A first collection of S1 into an empty library, then S1 grown in its input file; returns the
  // first row.
  AgentArchiveEntry collectThenGrow() {
    fs::remove_all(store);
    fs::remove_all(notes);
    fs::create_directories(notes);
    writeFixtureFile(input / "S1.jsonl", sessionFile("S1", earlierLines));
    EXPECT_EQ(collect().errors, std::vector<std::string>{});
    const AgentArchiveEntry earlier = row("S1");
    writeFixtureFile(input / "S1.jsonl", sessionFile("S1", grownLines));
    return earlier;
  }

  // After the run that follows a kill: no error, the grown chat imported, its original stored once
  // and compressed beside the earlier one, the row naming it, and nothing hidden left in the chat's
  // folder.
  void expectTheGrownChatStoredOnce(const AgentArchiveEntry& earlier, const std::string& moment) {
    const AgentCollectionReport report = collect();
    EXPECT_EQ(report.errors, std::vector<std::string>{}) << moment;
    EXPECT_EQ(report.imported, 1) << moment;
    expectTheGrownOriginalKeptOnce(earlier, moment);
  }

  // The grown chat's original stored once and compressed beside the earlier one, the row naming it,
  // and nothing hidden left in the chat's folder.
  void expectTheGrownOriginalKeptOnce(const AgentArchiveEntry& earlier, const std::string& moment) {
    const AgentArchiveEntry grown = row("S1");
    EXPECT_NE(grown.revisionID, earlier.revisionID) << moment;
    std::vector<std::string> compressed{earlier.revisionID + ".source.traw", grown.revisionID + ".source.traw"};
    std::ranges::sort(compressed);
    EXPECT_EQ(originalsOf(grown), compressed) << moment;
    EXPECT_EQ(hiddenIn(grown), std::vector<std::string>{}) << moment;
    const fs::path source = chatFolder(grown) / (grown.revisionID + ".source");
    EXPECT_TRUE(RawSourceArchive::storedData(source) == sessionFile("S1", grownLines)) << moment;
    EXPECT_EQ(transcript(grown.transcriptID).segments.size(), std::size_t{grownLines}) << moment;
  }

  // Whether any chat folder holds an entry whose name `matches`.
  bool anyChatEntry(const std::function<bool(const fs::path& chat, const std::string& name)>& matches) const {
    for (const auto& chat : fs::directory_iterator(imports())) {
      if (!chat.is_directory() || !Uuid::parse(chat.path().filename().string())) continue;
      for (const std::string& name : namesIn(chat.path()))
        if (matches(chat.path(), name)) return true;
    }
    return false;
  }
};

// A run killed before or while it compresses a new original: once the plain original is in place,
// once its temporary archive is written and once the archive is in place beside the plain original.
// The next run removes the temporary, a compressed copy of a private chat, completes the
// compression, and stores the original once.
TEST_F(StoredOriginalsTest, ACompressionCutShortIsCompletedAndLeavesNoHiddenCopy) {
  const struct {
    std::string moment;
    std::function<bool(const fs::path& chat, const std::string& name)> reached;
  } moments[] = {
      {"the plain original is in place, its compression not begun",
       [](const fs::path&, const std::string& name) {
         return name.ends_with(".source") && RawSourceArchive::revisionID(name).has_value();
       }},
      {"the temporary archive is written",
       [](const fs::path&, const std::string& name) { return name.starts_with(".raw-compress-"); }},
      {"the archive is in place beside its plain original",
       [](const fs::path& chat, const std::string& name) {
         return name.ends_with(".source.traw") && fs::exists(chat / name.substr(0, name.size() - 5));
       }},
  };
  for (const auto& [moment, reached] : moments) {
    const AgentArchiveEntry earlier = collectThenGrow();
    const DiskKillPoint point{
        .folder = imports(), .call = DiskCall::sync, .reached = [&] { return anyChatEntry(reached); }};
    ASSERT_TRUE(testing::killedAt(point, [&] { collect(); })) << moment;
    ASSERT_TRUE(anyChatEntry(reached)) << moment;

    expectTheGrownChatStoredOnce(earlier, moment);
  }
}

// A run of a grown large chat killed just before each of its file calls in turn, of every kind: the
// next run stores the chat, keeps its new original once and compressed, and leaves nothing hidden,
// whatever the kill cut short.
TEST_F(StoredOriginalsTest, AGrownChatKilledBeforeAnyOfItsFileCallsIsKeptOnceAndCompressed) {
  collectThenGrow();
  DiskCallCounts counts;
  {
    FailingDisk disk(store);
    counts = disk.count([&] { collect(); });
  }
  ASSERT_GT(counts[DiskCall::rename], 0);
  for (const DiskCall call : testing::everyDiskCall) {
    for (int ordinal = 1; ordinal <= counts[call]; ++ordinal) {
      const std::string moment = "before " + std::string(testing::nameOf(call)) + " #" + std::to_string(ordinal);
      const AgentArchiveEntry earlier = collectThenGrow();
      int calls = 0;
      const DiskKillPoint point{.folder = store, .call = call, .reached = [&] { return ++calls == ordinal; }};
      ASSERT_TRUE(testing::killedAt(point, [&] { collect(); })) << moment;

      EXPECT_EQ(collect().errors, std::vector<std::string>{}) << moment;
      expectTheGrownOriginalKeptOnce(earlier, moment);
    }
  }
}

// A run killed once the grown chat's new original is stored, as it saves the transcript or the
// row: the next run takes up that original and stores no second copy of it.
TEST_F(StoredOriginalsTest, AnOriginalStoredBeforeItsTranscriptOrRowIsTakenUpNotStoredAgain) {
  for (const bool atTheRow : {false, true}) {
    const std::string moment = atTheRow ? "as the row is saved" : "as the transcript is saved";
    const AgentArchiveEntry earlier = collectThenGrow();
    const auto transcriptIsGrown = [&] {
      return JSONFileStore(store).load(earlier.transcriptID).segments.size() == std::size_t{grownLines};
    };
    const DiskKillPoint point = atTheRow ? DiskKillPoint{imports(), DiskCall::rename, transcriptIsGrown}
                                         : DiskKillPoint{store / "transcripts", DiskCall::rename, {}};
    ASSERT_TRUE(testing::killedAt(point, [&] { collect(); })) << moment;
    ASSERT_EQ(originalsOf(earlier).size(), 2U) << moment;
    ASSERT_EQ(row("S1").revisionID, earlier.revisionID) << moment;

    expectTheGrownChatStoredOnce(earlier, moment);
  }
}

// A revision whose original is gone, no copy in any form and no digest, cannot show that the chat
// is unchanged: its next store keeps the original at hand as a new revision while the transcript
// and note are the collector's own, whether the source keeps notes or not, and an edited transcript
// is reported and kept as it is.
TEST_F(StoredOriginalsTest, AChatWhoseOriginalIsGoneIsStoredAgainUnlessItWasEdited) {
  const struct {
    std::string road;
    bool exportsNotes;
    bool edited;
  } roads[] = {
      {"a chat with a note, grown since", true, false},
      {"a chat kept in the library only, its input as it was", false, false},
      {"a chat whose transcript the user edited", true, true},
  };
  for (const auto& [road, exportsNotes, edited] : roads) {
    AgentTranscriptSource chats = source();
    if (!exportsNotes) chats.storage = TranscriptStorageMode::tessarynOnly;
    fs::remove_all(store);
    fs::remove_all(notes);
    fs::create_directories(notes);
    writeFixtureFile(input / "S1.jsonl", sessionFile("S1", earlierLines));
    ASSERT_EQ(collect({chats}).errors, std::vector<std::string>{}) << road;
    const AgentArchiveEntry earlier = row("S1");
    for (const std::string& name : originalsOf(earlier)) fs::remove_all(chatFolder(earlier) / name);
    Transcript theirs = transcript(earlier.transcriptID);
    if (edited) {
      theirs.title = "Kept by the user";
      theirs.updatedAt = theirs.updatedAt + 60;
      JSONFileStore(store).save(theirs);
    }
    const int lines = exportsNotes ? grownLines : earlierLines;
    if (exportsNotes) writeFixtureFile(input / "S1.jsonl", sessionFile("S1", lines));

    const AgentCollectionReport report = collect({chats});
    if (edited) {
      EXPECT_EQ(report.errors,
                std::vector<std::string>{"Claude Code: S1.jsonl: Configuration error: Stored transcript was edited. "
                                         "Keep it and review the changed source manually."})
          << road;
      EXPECT_EQ(transcript(earlier.transcriptID), theirs) << road;
      EXPECT_EQ(row("S1"), earlier) << road;
      EXPECT_EQ(originalsOf(earlier), std::vector<std::string>{}) << road;
      continue;
    }
    EXPECT_EQ(report.errors, std::vector<std::string>{}) << road;
    EXPECT_EQ(report.imported, 1) << road;
    const AgentArchiveEntry stored = row("S1");
    EXPECT_NE(stored.revisionID, earlier.revisionID) << road;
    EXPECT_TRUE(RawSourceArchive::storedCopyMatches(chatFolder(stored) / (stored.revisionID + ".source"),
                                                    sessionFile("S1", lines)))
        << road;
    EXPECT_EQ(transcript(stored.transcriptID).segments.size(), static_cast<std::size_t>(lines)) << road;
    // And the chat is unchanged again from then on.
    EXPECT_EQ(collect({chats}).unchanged, 1) << road;
  }
}

// A row whose revision keeps nothing cannot show either that the same chat read from another file
// is its chat: the conversation becomes a chat of its own, and the row, its transcript and its note
// are kept as they are, rather than written over with what may be another chat's bytes.
TEST_F(StoredOriginalsTest, AChatReadFromAnotherFileBesideARowWhoseOriginalIsGoneIsAChatOfItsOwn) {
  writeFixtureFile(input / "S1.jsonl", sessionFile("S1", earlierLines));
  ASSERT_EQ(collect().errors, std::vector<std::string>{});
  const AgentArchiveEntry earlier = row("S1");
  const Transcript earlierTranscript = transcript(earlier.transcriptID);
  const std::string earlierNote = testing::readFixtureFile(testing::notePath(earlier));
  for (const std::string& name : originalsOf(earlier)) fs::remove_all(chatFolder(earlier) / name);
  fs::rename(input / "S1.jsonl", input / "S1-moved.jsonl");

  const AgentCollectionReport report = collect();
  EXPECT_EQ(report.errors, std::vector<std::string>{});
  EXPECT_EQ(report.imported, 1);
  const std::string movedKey = "S1/source-file:" + (input / "S1-moved.jsonl").string();
  ASSERT_EQ(manifest().size(), 2U);
  const AgentArchiveEntry own = row(movedKey);
  EXPECT_NE(own.transcriptID, earlier.transcriptID);
  EXPECT_TRUE(RawSourceArchive::storedCopyMatches(chatFolder(own) / (own.revisionID + ".source"),
                                                  sessionFile("S1", earlierLines)));
  EXPECT_EQ(row("S1"), earlier);
  EXPECT_EQ(transcript(earlier.transcriptID), earlierTranscript);
  EXPECT_EQ(testing::readFixtureFile(testing::notePath(earlier)), earlierNote);
  EXPECT_EQ(collect().unchanged, 1);
}

// Collection killed at random moments while a large chat grows and a new one comes each round: the
// run after each kill stores every chat, keeps every distinct original once and compressed, and
// leaves nothing hidden in a chat's folder.
TEST_F(StoredOriginalsTest, AKilledCollectionOfLargeChatsKeepsEachOriginalOnceAndNothingHidden) {
  constexpr int rounds = 40;
  testing::RandomKills kills;
  int killed = 0;
  std::vector<std::string> chats{"S1"};
  for (int round = 0; round < rounds; ++round) {
    const std::string name = "round " + std::to_string(round);
    writeFixtureFile(input / "S1.jsonl", sessionFile("S1", earlierLines + 20 * round));
    chats.push_back("N" + std::to_string(round));
    writeFixtureFile(input / (chats.back() + ".jsonl"), sessionFile(chats.back(), earlierLines, "new"));
    killed += kills.killAtRandom([&] { collect(); });

    const AgentCollectionReport report = collect();
    EXPECT_EQ(report.errors, std::vector<std::string>{}) << name;
    EXPECT_EQ(manifest().size(), chats.size()) << name;
    for (const std::string& chat : chats) {
      const AgentArchiveEntry stored = row(chat);
      std::set<std::string> contents;
      const std::vector<std::string> originals = originalsOf(stored);
      for (const std::string& original : originals) {
        EXPECT_TRUE(original.ends_with(".source.traw")) << name << ": " << chat << " keeps " << original;
        const std::string revision = RawSourceArchive::revisionID(original).value_or(Uuid()).text();
        contents.insert(RawSourceArchive::storedData(chatFolder(stored) / (revision + ".source")));
      }
      EXPECT_EQ(contents.size(), originals.size()) << name << ": " << chat << " keeps an original twice";
      EXPECT_EQ(hiddenIn(stored), std::vector<std::string>{}) << name << ": " << chat;
    }
    if (::testing::Test::HasFailure()) return;
  }
  // Most runs are killed part way; some finish before the kill, which must be as good.
  EXPECT_GE(killed, rounds / 4);
}

}  // namespace
}  // namespace tessaryn
