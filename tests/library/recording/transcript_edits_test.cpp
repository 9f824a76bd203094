#include "tessaryn/library/recording/transcript_edits.hpp"

#include <gtest/gtest.h>

#include "support/error_message.hpp"
#include "support/present.hpp"

#include <filesystem>

#include "recording_fixture.hpp"
#include "support/library/memory_transcript_store.hpp"
#include "tessaryn/library/recording/speaker_edits.hpp"

namespace tessaryn {
namespace {

namespace fs = std::filesystem;
using testing::readFixtureFile;
using testing::writeFixtureFile;

Segment said(Speaker speaker, double start, std::string text) {
  Segment segment;
  segment.speaker = std::move(speaker);
  segment.start = start;
  segment.end = start + 2;
  segment.text = std::move(text);
  return segment;
}

std::string refusalOf(const std::function<void()>& edit) { return testing::errorMessageOf(edit, "(no error)"); }

class TranscriptEditsTest : public testing::RecordingFixture {
 protected:
  Transcript meeting() {
    Transcript transcript = savedRecording(12, 0);
    transcript.segments = {said(speaker::Anonymous{"2"}, 0, "first"), said(speaker::Named{"Ada"}, 3, "second"),
                           said(speaker::Them{}, 6, "third"), said(speaker::Named{"Ada"}, 9, "fourth")};
    transcript.speakerNames = std::map<std::string, std::string>{{"7", "Ada"}, {"3", "ada"}};
    store->save(transcript);
    return transcript;
  }
};

TEST_F(TranscriptEditsTest, RenamesASpeakerInTheTranscriptOnly) {
  const Transcript transcript = meeting();
  const SpeakerRenameReport dry = pipeline->renameSpeaker(transcript.id, "speaker2", " Guest ", true);
  EXPECT_EQ(dry.segmentsChanged, 1);
  EXPECT_EQ(store->load(transcript.id), transcript) << "a dry run writes nothing";

  const SpeakerRenameReport renamed = renameSpeaker(*pipeline, transcript.id, "Ada", "Ada Lovelace", false);
  EXPECT_EQ(renamed.segmentsChanged, 2);
  const Transcript saved = store->load(transcript.id);
  EXPECT_EQ(testing::present(saved.speakerNames).at("3"), "Ada Lovelace") << "the first key in speaker order";
  EXPECT_EQ(testing::present(saved.speakerNames).at("7"), "Ada");
  EXPECT_TRUE(testing::present(saved.confirmedSpeakers).contains("3"));
  EXPECT_EQ(testing::present(saved.processingNotes).back(),
            "2026-03-05 14:07:09 Rename: Ada -> Ada Lovelace, 2 segments, transcript only");
  EXPECT_EQ(progress.back(), "Rename: Ada -> Ada Lovelace, 2 segments, transcript only");

  EXPECT_EQ(refusalOf([&] { renameSpeaker(*pipeline, transcript.id, "Bob", "X", false); }),
            "No speaker matches 'Bob'. This transcript has: Speaker 2, Ada Lovelace, Them.");
  EXPECT_EQ(refusalOf([&] { renameSpeaker(*pipeline, Uuid::random(), "Bob", "  ", false); }),
            "A speaker name cannot be blank.");
  Transcript mixed = store->load(transcript.id);
  mixed.mixedSpeakerKeys = SpeakerKeySet{"2"};
  store->save(mixed);
  EXPECT_EQ(refusalOf([&] { renameSpeaker(*pipeline, transcript.id, "Speaker 2", "X", false); }),
            "This group contains multiple people. Correct individual passages instead.");
}

TEST_F(TranscriptEditsTest, ConfirmsNamedSpeakersInKeyOrder) {
  const Transcript transcript = meeting();
  const SpeakerConfirmReport report = confirmSpeakers(*pipeline, transcript.id, {}, false);
  ASSERT_EQ(report.confirmed.size(), 1U);
  EXPECT_EQ(report.confirmed[0].name, "ada");
  EXPECT_EQ(testing::present(store->load(transcript.id).processingNotes).back(),
            "2026-03-05 14:07:09 Confirm: ada (transcript only)");
  EXPECT_EQ(refusalOf([&] { confirmSpeakers(*pipeline, transcript.id, {}, false); }),
            "Every named speaker on this transcript is already confirmed.");
  EXPECT_EQ(refusalOf([&] { confirmSpeakers(*pipeline, transcript.id, {"them"}, false); }),
            "No named speaker matches 'them'.");
}

TEST_F(TranscriptEditsTest, RefusesToUndoAnotherWriter) {
  const Transcript transcript = meeting();
  // The clock is read between the load and the write: another writer saves there.
  RecordingPipeline racing(store, engine, {}, {}, false, TimeZone::utc(), [&] {
    Transcript other = store->load(transcript.id);
    other.title = "Changed elsewhere";
    store->save(other);
    return clock.now();
  });
  EXPECT_EQ(refusalOf([&] { fixEcho(racing, transcript.id, std::nullopt, false); }),
            "The transcript changed while it was being edited. Its latest content was kept. Try the edit again.");
  EXPECT_EQ(store->load(transcript.id).title, "Changed elsewhere");
}

// A store other than the file store cannot compare and write under one lock: the edit is saved as it
// is, over what another writer saved meanwhile.
TEST_F(TranscriptEditsTest, SavesWithoutACheckInAnotherStore) {
  const Transcript transcript = meeting();
  auto memory = std::make_shared<testing::MemoryTranscriptStore>(folder / "memory");
  memory->save(transcript);
  RecordingPipeline racing(memory, engine, {}, {}, false, TimeZone::utc(), [&] {
    Transcript other = memory->load(transcript.id);
    other.title = "Changed elsewhere";
    memory->save(other);
    return clock.now();
  });
  EXPECT_EQ(refusalOf([&] { fixEcho(racing, transcript.id, std::nullopt, false); }), "(no error)");
  EXPECT_EQ(memory->load(transcript.id).title, transcript.title);
}

TEST_F(TranscriptEditsTest, RenamesTheMeetingAndRemovesOnlyItsOwnOldNotes) {
  const Transcript transcript = savedRecording(12, 0);
  pipeline->exportTranscript(transcript.id);
  const std::string oldNote = store->load(transcript.id).exports.at(0).location;
  writeFixtureFile(notesFolder / "Someone else.md", "transcript_id: 11111111-2222-4333-8444-555555555555\n");
  Transcript withForeign = store->load(transcript.id);
  withForeign.exports.push_back({"notes", (notesFolder / "Someone else.md").string(), clock.now()});
  store->save(withForeign);

  EXPECT_TRUE(renameTranscript(*pipeline, transcript.id, " Weekly sync ", false).titleUnchanged());
  const TranscriptRenameReport report = renameTranscript(*pipeline, transcript.id, "Budget review", false);
  EXPECT_EQ(report.removed, std::vector{oldNote});
  EXPECT_EQ(report.keptUnverified, std::vector{(notesFolder / "Someone else.md").string()});
  EXPECT_FALSE(fs::exists(oldNote));
  EXPECT_TRUE(fs::exists(report.written.at(0)));
  EXPECT_EQ(store->load(transcript.id).exports.size(), 2U);
  EXPECT_EQ(progress.back(), "Renamed \"Weekly sync\" to \"Budget review\"");
}

TEST_F(TranscriptEditsTest, KeepsTheOldNoteWhenItsDestinationFailsAgain) {
  const Transcript transcript = savedRecording(12, 0);
  pipeline->exportTranscript(transcript.id);
  const std::string oldNote = store->load(transcript.id).exports.at(0).location;
  // The same folder and identifier, now failing to export.
  struct Failing : FolderBackedDestination {
    explicit Failing(fs::path folder) : folder_(std::move(folder)) {}
    std::string identifier() const override { return "notes"; }
    fs::path folderURL() const override { return folder_; }
    ExportRecord exportTranscript(const Transcript&, std::stop_token) override {
      throw TessarynError::destinationFailed("disk full");
    }
    fs::path folder_;
  };
  RecordingPipeline failing(store, engine, {std::make_shared<Failing>(notesFolder)}, {}, false, TimeZone::utc(),
                            [this] { return clock.now(); });
  EXPECT_THROW(renameTranscript(failing, transcript.id, "Budget review", false), TessarynError);
  const Transcript saved = store->load(transcript.id);
  EXPECT_EQ(saved.title, "Budget review");
  EXPECT_TRUE(fs::exists(oldNote)) << "the meeting's only note in that folder";
  EXPECT_EQ(saved.exports.at(0).location, oldNote);
}

TEST_F(TranscriptEditsTest, NormalizesAttendees) {
  const std::vector<Participant> attendees{{" Ada ", std::nullopt, false},
                                           {"ada", std::nullopt, false},
                                           {"Grace", " G@Example.com ", false},
                                           {"Hopper", "g@example.com", false},
                                           {"  ", "blank@example.com", false}};
  const std::vector<Participant> normalized = normalizedParticipants(attendees);
  ASSERT_EQ(normalized.size(), 2U);
  EXPECT_EQ(normalized[0].name, "Ada");
  EXPECT_EQ(normalized[1].email, " G@Example.com ");

  const Transcript transcript = savedRecording(12, 0);
  EXPECT_EQ(setAttendees(*pipeline, transcript.id, attendees, true).participants, normalized);
  EXPECT_EQ(store->load(transcript.id), transcript);
  const Transcript set = setAttendees(*pipeline, transcript.id, attendees, false);
  EXPECT_EQ(store->load(transcript.id), set);
  EXPECT_EQ(set.exports.size(), 1U);
}

TEST_F(TranscriptEditsTest, PurgesOnlyOldFinishedRecordings) {
  const Transcript old = savedRecording(12, 0);
  Transcript running = savedRecording(12, 0);
  running.endedAt.reset();
  store->save(running);
  clock.advance(7 * 86400);
  const Transcript fresh = savedRecording(12, 0);

  EXPECT_TRUE(purgeExpiredAudio(*pipeline, std::nullopt, {}, false).empty()) << "no limit is configured";
  const auto dry = pipeline->purgeExpiredAudio(7, {}, true);
  ASSERT_EQ(dry.size(), 1U);
  EXPECT_EQ(dry[0].ageInDays, 7);
  EXPECT_GT(dry[0].bytesFreed, 0);
  EXPECT_TRUE(fs::exists(sessionFile(old.id, "mic.wav")));
  EXPECT_TRUE(purgeExpiredAudio(*pipeline, 7, {old.id}, false).empty());

  purgeExpiredAudio(*pipeline, 1, {}, false);
  const Transcript purged = store->load(old.id);
  EXPECT_FALSE(fs::exists(sessionFile(old.id, "mic.wav")));
  EXPECT_EQ(purged.tracks[0].fileName, std::nullopt);
  EXPECT_EQ(testing::present(purged.processingNotes).back(), "2026-03-12 14:07:09 Audio purged after 1 day");
  EXPECT_TRUE(store->load(running.id).tracks[0].fileName);
  EXPECT_TRUE(store->load(fresh.id).tracks[0].fileName);
}

TEST_F(TranscriptEditsTest, PurgesVoiceDataAfterItsRetention) {
  Transcript old = savedRecording(12, 0);
  old.speakerEmbeddings = std::map<std::string, std::vector<float>>{{"1", {1, 0}}};
  store->save(old);
  clock.advance(89 * 86400);
  EXPECT_EQ(purgeExpiredVoiceFingerprints(*pipeline, {}, false), 0);
  clock.advance(86400);
  EXPECT_EQ(purgeExpiredVoiceFingerprints(*pipeline, {}, true), 1);
  EXPECT_TRUE(store->load(old.id).speakerEmbeddings);
  EXPECT_EQ(purgeExpiredVoiceFingerprints(*pipeline, {}, false), 1);
  EXPECT_FALSE(store->load(old.id).speakerEmbeddings);
}

}  // namespace
}  // namespace tessaryn
