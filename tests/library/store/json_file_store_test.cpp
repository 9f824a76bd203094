#include "tessaryn/library/store/json_file_store.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "store_fixture.hpp"
#include "support/present.hpp"
#include "support/temporary_folder.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/json/coding.hpp"
#include "tessaryn/foundation/json/tessaryn_json.hpp"
#include "tessaryn/library/store/processing_queue_persistence.hpp"
#include "tessaryn/library/store/transcript_row_cache.hpp"

namespace tessaryn {
namespace {

using testing::present;

namespace fs = std::filesystem;
using testing::chatAt;
using testing::dateAt;
using testing::readFixtureFile;
using testing::recordingAt;
using testing::recordingWithVoiceData;
using testing::writeFixtureFile;

const Date nine = dateAt("2024-05-01T09:00:00.000Z");

class JSONFileStoreTest : public ::testing::Test {
 protected:
  testing::TemporaryFolder folder{"store"};
  fs::path root = folder / "library";
  JSONFileStore store{root};

  fs::path cacheEntryOf(const Uuid& id) const { return store.summariesDirectory() / (id.text() + ".json"); }

  DocumentStamp stampOf(const Uuid& id) const {
    struct stat status{};
    ::stat(store.transcriptFile(id).c_str(), &status);
    return DocumentStamp::of(status);
  }

  // Writes a document by hand: the stored form of `transcript` with `edit` applied to its JSON.
  void writeEdited(const Transcript& transcript, const std::function<void(json::Value&)>& edit) {
    json::Value document = json::parse(TessarynJSON::encode(transcript));
    edit(document);
    writeFixtureFile(store.transcriptFile(transcript.id), json::encode(document));
  }
};

mode_t currentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

TEST_F(JSONFileStoreTest, AnEmptyRootListsNothingAndLoadsNothing) {
  EXPECT_TRUE(store.list().empty());
  const Uuid id = Uuid::random();
  try {
    store.load(id);
    FAIL() << "loaded a transcript that was never saved";
  } catch (const TessarynError& error) {
    EXPECT_EQ(error, TessarynError::notFound(id));
  }
  EXPECT_EQ(store.sessionBytes(id), 0);
  EXPECT_FALSE(fs::exists(root));
}

TEST_F(JSONFileStoreTest, SavesTheStoredFormWithTheDefaultMode) {
  const Transcript transcript = chatAt("Plan / review", nine);
  store.save(transcript);
  EXPECT_EQ(store.load(transcript.id), transcript);
  EXPECT_EQ(readFixtureFile(store.transcriptFile(transcript.id)), TessarynJSON::encode(transcript));
  struct stat status{};
  ASSERT_EQ(::stat(store.transcriptFile(transcript.id).c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0666 & ~currentUmask());
  EXPECT_TRUE(fs::exists(root / "canonical-write.lock"));
}

TEST_F(JSONFileStoreTest, ListsRowsNewestFirstAndCachesThem) {
  const Transcript early = recordingAt("Early", nine);
  const Transcript late = chatAt("Late", nine + 3600);
  const Transcript middle = recordingWithVoiceData("Middle", nine + 60);
  for (const auto& transcript : {early, late, middle}) store.save(transcript);

  const std::vector<TranscriptSummary> expected{TranscriptSummary::of(late), TranscriptSummary::of(middle),
                                                TranscriptSummary::of(early)};
  EXPECT_EQ(store.list(), expected);

  const std::string entry = readFixtureFile(cacheEntryOf(late.id));
  EXPECT_EQ(entry.find('\n'), std::string::npos) << "the cache is written compact";
  EXPECT_NE(entry.find(R"("version":2)"), std::string::npos);
  EXPECT_NE(entry.find(R"("startedAt":736250400)"), std::string::npos) << "dates are seconds since 2001";
  struct stat status{};
  ASSERT_EQ(::stat(store.summariesDirectory().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700);

  EXPECT_EQ(store.list(), expected) << "trusted entries give the same rows";
}

TEST_F(JSONFileStoreTest, TrustsAnEntryOnlyForTheDocumentAsItIs) {
  const Transcript transcript = recordingAt("Real title", nine);
  store.save(transcript);
  store.list();
  TranscriptSummary edited = TranscriptSummary::of(transcript);
  edited.title = "Edited by hand";

  // Size and time match: trusted, whatever its row says.
  writeCachedRow(cacheEntryOf(transcript.id), stampOf(transcript.id), edited);
  EXPECT_EQ(store.list().front().title, "Edited by hand");

  // One byte off: ignored and replaced.
  DocumentStamp offByOne = stampOf(transcript.id);
  offByOne.bytes += 1;
  writeCachedRow(cacheEntryOf(transcript.id), offByOne, edited);
  EXPECT_EQ(store.list().front().title, "Real title");
  EXPECT_EQ(store.list().front().title, "Real title");

  // Another version: ignored and replaced.
  writeCachedRow(cacheEntryOf(transcript.id), stampOf(transcript.id), edited);
  std::string entry = readFixtureFile(cacheEntryOf(transcript.id));
  entry.replace(entry.find(R"("version":2)"), 11, R"("version":1)");
  writeFixtureFile(cacheEntryOf(transcript.id), entry);
  EXPECT_EQ(store.list().front().title, "Real title");
  EXPECT_NE(readFixtureFile(cacheEntryOf(transcript.id)).find(R"("version":2)"), std::string::npos);

  // A save drops the entry, so the next listing reads the new document.
  Transcript renamed = transcript;
  renamed.title = "Renamed";
  store.save(renamed);
  EXPECT_FALSE(fs::exists(cacheEntryOf(transcript.id)));
  EXPECT_EQ(store.list().front().title, "Renamed");
}

TEST_F(JSONFileStoreTest, ReadsRowsWithoutDecodingPassages) {
  const Transcript transcript = recordingAt("Passages unread", nine);
  writeEdited(transcript, [](json::Value& document) {
    document["segments"] = json::Value::Array{json::Value(1), json::Value("not a passage"), json::Value()};
    document["unknownKey"] = json::Value::Object{{"deep", json::Value::Array{}}};
  });
  const auto rows = store.list();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows.front().segmentCount, 3);
  EXPECT_THROW(store.load(transcript.id), json::DecodingError) << "the whole document does not decode";
}

TEST_F(JSONFileStoreTest, DerivesEachRowFieldFromItsKey) {
  struct Case {
    const char* name;
    std::function<void(json::Value&)> edit;
    std::function<void(const TranscriptSummary&)> check;
  };
  const Case cases[] = {
      {"no end, no duration", [](json::Value& d) { d.asObject().erase("endedAt"); },
       [](const TranscriptSummary& row) { EXPECT_FALSE(row.duration); }},
      {"an end gives a duration", [](json::Value&) {},
       [](const TranscriptSummary& row) { EXPECT_EQ(row.duration, 90.5); }},
      {"no passages", [](json::Value& d) { d["segments"] = json::Value::Array{}; },
       [](const TranscriptSummary& row) { EXPECT_EQ(row.segmentCount, 0); }},
      {"one export", [](json::Value& d) { d["exports"] = json::Value::Array{json::Value(0)}; },
       [](const TranscriptSummary& row) { EXPECT_TRUE(row.exported); }},
      {"null provenance", [](json::Value& d) { d["agentProvenance"] = json::Value(); },
       [](const TranscriptSummary& row) {
         EXPECT_FALSE(row.agentProvider || row.conversationID || row.chatHierarchy);
       }},
      {"provenance without a conversation",
       [](json::Value& d) { d["agentProvenance"] = json::Value::Object{{"provider", json::Value("grok")}}; },
       [](const TranscriptSummary& row) {
         EXPECT_EQ(row.agentProvider, "grok");
         EXPECT_FALSE(row.conversationID);
       }},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const Transcript transcript = recordingAt(test.name, nine);
    writeEdited(transcript, test.edit);
    const auto rows = store.list();
    ASSERT_EQ(rows.size(), 1u);
    test.check(rows.front());
    fs::remove(store.transcriptFile(transcript.id));
  }

  const Transcript chat = chatAt("Chat", nine);
  store.save(chat);
  EXPECT_EQ(store.list(), std::vector{TranscriptSummary::of(chat)});
}

TEST_F(JSONFileStoreTest, OneBadDocumentFailsTheListing) {
  const Transcript good = recordingAt("Good", nine);
  store.save(good);
  const Transcript bad = recordingAt("No exports", nine);
  writeEdited(bad, [](json::Value& document) { document.asObject().erase("exports"); });
  EXPECT_THROW(store.list(), json::DecodingError);

  writeFixtureFile(store.transcriptFile(bad.id), "{\"id\": ");
  EXPECT_THROW(store.list(), json::DecodingError);

  fs::remove(store.transcriptFile(bad.id));
  fs::create_directory(store.transcriptsDirectory() / "folder.json");
  EXPECT_ANY_THROW(store.list());
}

// A document that reads but does not decode (here a title nested a hundred thousand arrays deep,
// or malformed JSON) is passed over and named by `listing()`, which shows the rest of the library;
// `list()` still fails as a whole.
TEST_F(JSONFileStoreTest, ADocumentThatDoesNotDecodeIsPassedOverByTheListingAndFailsTheList) {
  const Transcript good = recordingAt("Good", nine);
  store.save(good);
  const Transcript deep = recordingAt("Deep", nine);
  writeEdited(deep, [](json::Value& document) { document["title"] = json::Value("deep title"); });
  std::string text = readFixtureFile(store.transcriptFile(deep.id));
  const std::string title = "\"deep title\"";
  ASSERT_NE(text.find(title), std::string::npos);
  text.replace(text.find(title), title.size(), std::string(100'000, '[') + std::string(100'000, ']'));
  writeFixtureFile(store.transcriptFile(deep.id), text);
  const Transcript broken = recordingAt("Broken", nine);
  writeFixtureFile(store.transcriptFile(broken.id), "{\"id\": ");

  const JSONFileStore::Listing listing = store.listing();
  EXPECT_EQ(listing.rows, std::vector{TranscriptSummary::of(good)});
  ASSERT_EQ(listing.passedOver.size(), 2U);
  for (const auto& passed : listing.passedOver) {
    EXPECT_TRUE(passed.document == store.transcriptFile(deep.id) || passed.document == store.transcriptFile(broken.id))
        << passed.document;
    EXPECT_TRUE(passed.reason.starts_with("The transcript does not decode: ")) << passed.reason;
  }
  EXPECT_THROW(store.list(), json::DecodingError);
}

// Each NUL of a text is stored as six characters, so a transcript can outgrow what the store reads
// back: it is never written, and one already on disk no longer hides the rest of the library.
TEST_F(JSONFileStoreTest, ADocumentTooLargeToReadBackIsNeverWrittenAndOneOnDiskIsPassedOver) {
  const Transcript good = recordingAt("Good", nine);
  store.save(good);
  Transcript huge = recordingAt("Huge", nine);
  huge.segments.push_back(testing::passage(speaker::Me{}, 0, 1, std::string(std::size_t{43} << 20, '\0')));
  try {
    store.save(huge);
    ADD_FAILURE() << "the save was not refused";
  } catch (const TessarynError& error) {
    EXPECT_EQ(
        error.message(),
        "This transcript is too large for the library: its stored form would exceed 256 MiB, so it was not saved.");
  }
  EXPECT_FALSE(fs::exists(store.transcriptFile(huge.id)));

  // A document of that size, as an earlier version wrote it; sparse, so only its size is large.
  writeFixtureFile(store.transcriptFile(huge.id), "{");
  fs::resize_file(store.transcriptFile(huge.id), JSONFileStore::largestDocumentBytes + 1);
  const JSONFileStore::Listing listing = store.listing();
  EXPECT_EQ(listing.rows, std::vector{TranscriptSummary::of(good)});
  const std::vector<JSONFileStore::PassedOverDocument> passedOver{
      {store.transcriptFile(huge.id), "The transcript is larger than the 256 MiB that the library reads."}};
  EXPECT_EQ(listing.passedOver, passedOver);
  EXPECT_EQ(store.list(), listing.rows);
}

TEST_F(JSONFileStoreTest, ListsOnlyDocumentsThatAreThere) {
  const Transcript transcript = recordingAt("Kept", nine);
  store.save(transcript);
  writeFixtureFile(store.transcriptsDirectory() / "notes.txt", "not json");
  writeFixtureFile(store.transcriptsDirectory() / "x.JSON", "not json");
  writeFixtureFile(store.transcriptsDirectory() / ".x.json.1234.tmp", "half written");
  // A document deleted between the folder listing and its reading, as a link to nothing.
  fs::create_symlink(folder / "gone.json", store.transcriptsDirectory() / "gone.json");
  EXPECT_EQ(store.list(), std::vector{TranscriptSummary::of(transcript)});
}

TEST_F(JSONFileStoreTest, EqualStartsKeepTheFolderOrder) {
  std::vector<Uuid> ids;
  for (int index = 0; index < 6; ++index) {
    const Transcript transcript = recordingAt("Same start", nine);
    store.save(transcript);
  }
  std::vector<Uuid> listed;
  for (const auto& entry : fs::directory_iterator(store.transcriptsDirectory())) {
    if (entry.path().extension() == ".json") listed.push_back(present(Uuid::parse(entry.path().stem().string())));
  }
  for (const auto& row : store.list()) ids.push_back(row.id);
  EXPECT_EQ(ids, listed);
}

TEST_F(JSONFileStoreTest, ComparesBeforeItWrites) {
  const Transcript stored = recordingAt("Stored", nine);
  Transcript edited = stored;
  edited.title = "Edited";
  Transcript other = stored;
  other.title = "Someone else's edit";

  EXPECT_FALSE(store.saveIfUnchanged(edited, stored)) << "nothing stored, but a transcript expected";
  EXPECT_TRUE(store.saveIfUnchanged(stored, std::nullopt)) << "nothing stored, nothing expected";
  EXPECT_FALSE(store.saveIfUnchanged(edited, std::nullopt)) << "something stored, nothing expected";
  EXPECT_FALSE(store.saveIfUnchanged(edited, other)) << "stored differs from expected";
  EXPECT_EQ(store.load(stored.id), stored);
  EXPECT_TRUE(store.saveIfUnchanged(edited, stored));
  EXPECT_EQ(store.load(stored.id), edited);
}

TEST_F(JSONFileStoreTest, ChangesOnlyTheTranscriptThatIsStillAsExpected) {
  const Transcript stored = recordingAt("Stored", nine);
  Transcript other = stored;
  other.title = "Someone else's edit";
  const auto retitle = [](Transcript& transcript) { transcript.title = "Edited"; };

  EXPECT_FALSE(store.changeIfUnchanged(stored, retitle)) << "nothing stored";
  store.save(stored);
  EXPECT_FALSE(store.changeIfUnchanged(other, retitle)) << "stored differs from expected";
  EXPECT_THROW(store.changeIfUnchanged(stored, [](Transcript&) { throw std::runtime_error("no"); }),
               std::runtime_error);
  EXPECT_EQ(store.load(stored.id), stored);
  EXPECT_TRUE(store.changeIfUnchanged(stored, retitle));
  Transcript edited = stored;
  retitle(edited);
  EXPECT_EQ(store.load(stored.id), edited);
}

TEST_F(JSONFileStoreTest, DeletesTheTranscriptAndEverythingStoredForIt) {
  const Transcript transcript = recordingWithVoiceData("Doomed", nine);
  store.save(transcript);
  store.list();
  const fs::path session = store.sessionDirectory(transcript.id);
  writeFixtureFile(session / "mic.wav", "audio");
  writeFixtureFile(store.voiceSnippetsDirectory(transcript.id) / "clip.wav", "clip");
  const auto queue = ProcessingQueuePersistence::inDirectory(root);
  queue.savePendingIDs({transcript.id});
  queue.saveFailure({ProcessingFailure{Uuid::random(), ProcessingFailure::Code::exportFailed}, nine}, transcript.id);
  queue.enqueueWithLock(transcript.id);

  store.deleteTranscript(transcript.id);
  EXPECT_FALSE(fs::exists(store.transcriptFile(transcript.id)));
  EXPECT_FALSE(fs::exists(cacheEntryOf(transcript.id)));
  EXPECT_FALSE(fs::exists(session));
  EXPECT_FALSE(fs::exists(store.voiceSnippetsDirectory(transcript.id)));
  EXPECT_FALSE(fs::exists(queue.failureURL(transcript.id)));
  EXPECT_TRUE(queue.pendingIDsWithoutFailure().empty());
  EXPECT_TRUE(store.list().empty());

  // An unknown id still clears its folders.
  const Uuid unknown = Uuid::random();
  const fs::path unknownSession = store.sessionDirectory(unknown);
  writeFixtureFile(unknownSession / "system.wav", "audio");
  fs::create_directories(store.voiceSnippetsDirectory(unknown));
  store.deleteTranscript(unknown);
  EXPECT_FALSE(fs::exists(unknownSession));
  EXPECT_FALSE(fs::exists(store.voiceSnippetsDirectory(unknown)));
}

TEST_F(JSONFileStoreTest, PurgesVoiceDataOfOldFinishedRecordingsOnly) {
  const Date cutoff = nine + 86400;
  const Transcript transcript = recordingWithVoiceData("Old", nine);
  store.save(transcript);
  store.list();
  const fs::path clip =
      store.voiceSnippetsDirectory(transcript.id) / present(transcript.voiceSnippets).front().fileName();
  writeFixtureFile(clip, "clip");

  EXPECT_TRUE(store.purgeVoiceData(transcript.id, cutoff, true));
  EXPECT_EQ(store.load(transcript.id), transcript);
  EXPECT_TRUE(fs::exists(clip));
  EXPECT_TRUE(fs::exists(cacheEntryOf(transcript.id)));

  EXPECT_TRUE(store.purgeVoiceData(transcript.id, cutoff, false));
  const Transcript purged = store.load(transcript.id);
  EXPECT_FALSE(purged.passageFingerprints || purged.speakerEmbeddings || purged.voiceSnippets);
  EXPECT_EQ(purged.segments, transcript.segments);
  EXPECT_FALSE(fs::exists(clip));
  EXPECT_FALSE(fs::exists(cacheEntryOf(transcript.id)));
  EXPECT_FALSE(store.purgeVoiceData(transcript.id, cutoff, false)) << "no voice data left";

  struct Case {
    const char* name;
    std::function<void(Transcript&)> edit;
  };
  const Case untouched[] = {
      {"started a second after the cutoff", [&](Transcript& t) { t.startedAt = cutoff + 1; }},
      {"never ended", [](Transcript& t) { t.endedAt.reset(); }},
      {"speakers awaiting reprocessing", [](Transcript& t) { t.speakerReprocessingRequested = true; }},
  };
  for (const Case& test : untouched) {
    SCOPED_TRACE(test.name);
    Transcript candidate = recordingWithVoiceData(test.name, nine);
    test.edit(candidate);
    store.save(candidate);
    EXPECT_FALSE(store.purgeVoiceData(candidate.id, cutoff, false));
    EXPECT_EQ(store.load(candidate.id), candidate);
  }
  Transcript emptyButPresent = recordingAt("Empty lists count", nine);
  emptyButPresent.voiceSnippets = std::vector<VoiceSnippet>{};
  store.save(emptyButPresent);
  EXPECT_TRUE(store.purgeVoiceData(emptyButPresent.id, cutoff, false));
  EXPECT_THROW(store.purgeVoiceData(Uuid::random(), cutoff, true), TessarynError);
}

TEST_F(JSONFileStoreTest, CountsSessionBytesOfVisibleFiles) {
  const Uuid id = Uuid::random();
  EXPECT_EQ(store.sessionBytes(id), 0);
  const fs::path session = store.sessionDirectory(id);
  EXPECT_TRUE(fs::is_directory(session));
  EXPECT_EQ(store.sessionBytes(id), 0);
  writeFixtureFile(session / "mic.wav", std::string(1000, 'a'));
  writeFixtureFile(session / "processing-progress" / "speech.json", std::string(24, 'b'));
  writeFixtureFile(session / ".hidden", std::string(500, 'c'));
  writeFixtureFile(session / ".cache" / "big", std::string(700, 'd'));
  EXPECT_EQ(store.sessionBytes(id), 1024);

  store.removeSessionDirectory(id);
  EXPECT_FALSE(fs::exists(session));
  store.removeSessionDirectory(id);
  EXPECT_EQ(store.totalSessionBytes(), 0);
}

TEST_F(JSONFileStoreTest, EveryWriterTakesTheCanonicalWriteLock) {
  const Transcript transcript = recordingWithVoiceData("Locked out", nine);
  store.save(transcript);
  fs::create_directories(folder / "elsewhere");
  fs::remove(root / "canonical-write.lock");
  fs::create_symlink(folder / "elsewhere" / "lock", root / "canonical-write.lock");
  const auto unavailable = TessarynError::configuration("Canonical write lock is unavailable.");

  Transcript edited = transcript;
  edited.title = "Edited";
  const std::function<void()> writers[] = {
      [&] { store.save(edited); },
      [&] { store.saveIfUnchanged(edited, transcript); },
      [&] { store.purgeVoiceData(transcript.id, nine + 86400, false); },
      [&] { store.deleteTranscript(transcript.id); },
  };
  for (const auto& write : writers) {
    try {
      write();
      ADD_FAILURE() << "wrote without the lock";
    } catch (const TessarynError& error) {
      EXPECT_EQ(error, unavailable);
    }
  }
  EXPECT_EQ(store.load(transcript.id), transcript);
  EXPECT_TRUE(fs::is_symlink(root / "canonical-write.lock"));

  EXPECT_EQ(store.withBatchImportLock([&] { return store.load(transcript.id).title; }), "Locked out");
  EXPECT_TRUE(fs::exists(root / "batch-import.lock"));
  EXPECT_THROW(store.withBatchImportLock([]() -> int { throw TessarynError::configuration("Import failed."); }),
               TessarynError);
}

}  // namespace
}  // namespace tessaryn
