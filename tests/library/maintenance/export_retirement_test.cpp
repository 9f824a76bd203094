#include "tessaryn/library/maintenance/exports/transcript_export_retirement.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cleanup_fixture.hpp"
#include "support/disk/failing_disk.hpp"
#include "support/library/passage.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/json/tessaryn_json.hpp"
#include "tessaryn/foundation/lzfse/lzfse.hpp"
#include "tessaryn/library/model/transcript.hpp"
#include "tessaryn/library/notes/folder_destination.hpp"
#include "tessaryn/library/store/json_file_store.hpp"

namespace tessaryn {
namespace {

namespace fs = std::filesystem;
using testing::CleanupFixture;
using testing::readFixtureFile;
using testing::refusalOf;
using testing::writeFixtureFile;

// The collection settings with the storage of their one source changed.
AgentTranscriptCollectionConfig withStorage(const AppConfig& config, std::optional<TranscriptStorageMode> storage) {
  auto collection = config.agentTranscripts.value_or(AgentTranscriptCollectionConfig{});
  for (auto& source : collection.sources) source.storage = storage;
  return collection;
}

// The collection settings with the destination of their one source changed.
AgentTranscriptCollectionConfig withDestination(const AppConfig& config, const std::string& destination) {
  auto collection = config.agentTranscripts.value_or(AgentTranscriptCollectionConfig{});
  for (auto& source : collection.sources) source.destinationPath = destination;
  return collection;
}

// Three chats exported as notes, then exports switched off.
struct ExportedLibrary : CleanupFixture {
  ExportedLibrary() {
    writeSession("S1", 4, "first");
    writeSession("S2", 3, "second");
    writeSession("S3", 5, "third");
    collect();
    writeFixtureFile(notes / "mine.md", "---\ntitle: my own note\n---\n");
    config.meetingStorage = TranscriptStorageMode::tessarynOnly;
    config.agentTranscripts = withStorage(config, TranscriptStorageMode::tessarynOnly);
  }
};

TEST(ExportRetirement, MovesOnlyProvenCopiesOnceExportsAreOff) {
  ExportedLibrary library;
  const auto plan = reviewExportRetirement(library.config, library.context);
  EXPECT_EQ(plan.folders, (std::vector<std::string>{library.notes.string()}));
  ASSERT_EQ(plan.files, 3);
  EXPECT_EQ(plan.excluded, 1);
  EXPECT_EQ(plan.exclusions.at((library.notes / "mine.md").string()),
            "Configuration error: Not an identified Tessaryn export.");
  EXPECT_GT(plan.allocatedBytes, 0);

  const auto result = applyExportRetirement(plan, library.config, library.moveToTrash(), library.context);
  EXPECT_EQ(result.completed, 3);
  EXPECT_TRUE(result.errors.empty());
  EXPECT_EQ(CleanupFixture::filesBelow(library.notes), (std::vector<std::string>{"mine.md"}));
  EXPECT_EQ(CleanupFixture::filesBelow(library.trash).size(), 3U);
  const std::string journal = readFixtureFile(library.store / "cleanup-history" / (plan.id.text() + ".jsonl"));
  EXPECT_NE(journal.find("\"kind\":\"retiredMarkdownExports\""), std::string::npos);
  EXPECT_EQ(std::ranges::count(journal, '\n'), 7);
  EXPECT_FALSE(fs::exists(library.store / "storage-cleanup.lock"));

  // A plan is spent once applied: its notes are gone.
  EXPECT_THROW(applyExportRetirement(plan, library.config, library.moveToTrash(), library.context),
               fs::filesystem_error);
  EXPECT_EQ(CleanupFixture::filesBelow(library.trash).size(), 3U);
}

// A process of the same user swaps a note for a link after its proof: while the "started" line is
// synced, or just as the Trash is called. Neither link is counted as a moved note.
TEST(ExportRetirement, ANoteSwappedForALinkAfterItsProofIsNeverCountedAsMoved) {
  enum class Moment : std::uint8_t { whileStartedIsSynced, asTheTrashIsCalled };
  for (const Moment moment : {Moment::whileStartedIsSynced, Moment::asTheTrashIsCalled}) {
    SCOPED_TRACE(static_cast<int>(moment));
    ExportedLibrary library;
    const auto plan = reviewExportRetirement(library.config, library.context);
    ASSERT_EQ(plan.files, 3);
    const fs::path note = plan.selections[0].note.path;
    const fs::path journal = library.store / "cleanup-history" / (plan.id.text() + ".jsonl");
    writeFixtureFile(library.home / "outside.md", "not a copy");
    bool swapped = false;
    const auto swap = [&] {
      fs::rename(note, library.home / "moved-away.md");
      fs::create_symlink(library.home / "outside.md", note);
      swapped = true;
    };
    const MoveToTrash trash = [&, inner = library.moveToTrash()](const fs::path& given) {
      if (moment == Moment::asTheTrashIsCalled) swap();
      return inner(given);
    };
    TranscriptCleanupResult result;
    {
      testing::FailingDisk disk(library.home.path());
      disk.actBeforeEach(testing::DiskCall::sync, [&] {
        if (moment != Moment::whileStartedIsSynced || swapped || !fs::exists(journal) ||
            readFixtureFile(journal).find("\"started\"") == std::string::npos)
          return;
        swap();
      });
      result = applyExportRetirement(plan, library.config, trash, library.context);
    }
    ASSERT_TRUE(swapped);
    EXPECT_EQ(result.completed, 0);
    EXPECT_TRUE(result.trashLocations.empty());
    for (const auto& entry : fs::directory_iterator(library.trash))
      EXPECT_TRUE(fs::is_symlink(entry.symlink_status())) << "only a link went: " << entry.path();
    ASSERT_EQ(result.errors.size(), 1U);
    const std::string expected =
        moment == Moment::whileStartedIsSynced
            ? "Stopped after 0 exports: Configuration error: A reviewed export or canonical transcript changed. "
              "Review again."
            : "Stopped after 0 exports: Configuration error: Something other than the reviewed item went to the "
              "Trash, at " +
                  library.trash.string() + "/";
    EXPECT_TRUE(result.errors.front().starts_with(expected)) << result.errors.front();
    EXPECT_EQ(readFixtureFile(journal).find("\"complete\""), std::string::npos);
    EXPECT_EQ(readFixtureFile(library.home / "outside.md"), "not a copy");
    EXPECT_TRUE(fs::is_regular_file(library.home / "moved-away.md"));
  }
}

// The Trash records where a note came from, to put it back there: it is handed each note at its own
// place, and the journal names that place alone.
TEST(ExportRetirement, TheTrashIsHandedEachNoteAtItsOwnPlace) {
  ExportedLibrary library;
  const auto plan = reviewExportRetirement(library.config, library.context);
  ASSERT_EQ(plan.files, 3);
  std::vector<std::string> handed;
  const MoveToTrash trash = [&, inner = library.moveToTrash()](const fs::path& item) {
    handed.push_back(item.string());
    return inner(item);
  };
  const auto result = applyExportRetirement(plan, library.config, trash, library.context);
  EXPECT_EQ(result.completed, 3);
  EXPECT_EQ(handed, plan.notePaths());
  const std::string journal = readFixtureFile(library.store / "cleanup-history" / (plan.id.text() + ".jsonl"));
  EXPECT_EQ(journal.find("staged"), std::string::npos) << journal;
}

// Every entry in `folder` whose name begins with a dot: nothing the user sees.
std::vector<std::string> hiddenEntriesIn(const fs::path& folder) {
  std::vector<std::string> hidden;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().starts_with(".")) hidden.push_back(entry.path().string());
  }
  return hidden;
}

// A retirement killed while the second note is on its way to the Trash; then the chat is updated
// and collected with exports on, which writes its note again under the same name. Nothing of the
// killed run stays hidden in the notes folder: the next retirement sees and moves every note.
TEST(ExportRetirement, ARetirementKilledInMidMoveLeavesNoNoteHiddenOnceTheNoteIsWrittenAgain) {
  ExportedLibrary library;
  const auto plan = reviewExportRetirement(library.config, library.context);
  ASSERT_EQ(plan.files, 3);
  const fs::path second = plan.selections[1].note.path;
  ASSERT_TRUE(library.killedInMove(
      2, [&](const MoveToTrash& trash) { applyExportRetirement(plan, library.config, trash, library.context); }));
  EXPECT_TRUE(fs::is_regular_file(second)) << "the killed move left the note at its own place";

  library.config.agentTranscripts = withStorage(library.config, std::nullopt);
  library.writeSession("S1", 6, "first");
  library.writeSession("S2", 5, "second");
  library.writeSession("S3", 7, "third");
  const auto report = library.collect();
  EXPECT_TRUE(report.errors.empty()) << ::testing::PrintToString(report.errors);
  EXPECT_EQ(hiddenEntriesIn(library.notes), std::vector<std::string>{});

  library.config.agentTranscripts = withStorage(library.config, TranscriptStorageMode::tessarynOnly);
  const auto again = reviewExportRetirement(library.config, library.context);
  EXPECT_EQ(again.files, 3);
  const auto result = applyExportRetirement(again, library.config, library.moveToTrash(), library.context);
  EXPECT_EQ(result.errors, std::vector<std::string>{});
  EXPECT_EQ(CleanupFixture::filesBelow(library.notes), std::vector<std::string>{"mine.md"});
  EXPECT_EQ(hiddenEntriesIn(library.notes), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(library.store / "storage-cleanup.lock"));
}

// A note of a collected chat and one of a meeting, each with a section the user wrote, stay where
// they are; their untouched neighbours go.
TEST(ExportRetirement, OffersOnlyNotesThatAreStillWhatTheLibraryWrote) {
  ExportedLibrary library;
  const fs::path meetings = library.home / "meetings";
  library.config.destinations = {{"meetings", meetings.string(), "{{title}}.md", std::nullopt}};
  library.context.timeZone = TimeZone::utc();
  library.config.userName = "Ada";
  FolderDestination destination(library.config.destinations[0], TimeZone::utc(), library.config.userName);
  JSONFileStore store(library.store);
  std::vector<fs::path> meetingNotes;
  for (const std::string title : {"Standup", "Planning"}) {
    Transcript meeting;
    meeting.id = Uuid::random();
    meeting.title = title;
    meeting.startedAt = Date::fromSecondsSince1970(1'741'078'800);
    meeting.createdAt = meeting.startedAt;
    meeting.updatedAt = meeting.startedAt;
    meeting.segments = {testing::passage(speaker::Me{}, 0, 2, "we ship on friday")};
    meeting.exports = {destination.exportTranscript(meeting, {})};
    store.save(meeting);
    meetingNotes.push_back(meeting.exports[0].location);
  }
  const auto before = reviewExportRetirement(library.config, library.context);
  ASSERT_EQ(before.files, 5) << ::testing::PrintToString(before.exclusions);

  const fs::path chatNote = before.selections.back().note.path;
  ASSERT_EQ(chatNote.parent_path(), library.notes);
  for (const auto& note : {chatNote, meetingNotes[0]})
    writeFixtureFile(note, readFixtureFile(note) + "\n## My own thoughts\n\nCall the supplier first.\n");
  const auto plan = reviewExportRetirement(library.config, library.context);
  EXPECT_EQ(plan.files, 3);
  for (const auto& note : {chatNote, meetingNotes[0]})
    EXPECT_EQ(plan.exclusions.at(note.string()),
              "Configuration error: The note changed since it was exported, so it is kept.");

  const auto result = applyExportRetirement(plan, library.config, library.moveToTrash(), library.context);
  EXPECT_EQ(result.completed, 3);
  EXPECT_NE(readFixtureFile(chatNote).find("Call the supplier first."), std::string::npos);
  EXPECT_NE(readFixtureFile(meetingNotes[0]).find("Call the supplier first."), std::string::npos);
  EXPECT_FALSE(fs::exists(meetingNotes[1]));
}

TEST(ExportRetirement, RefusesWhileExportingOrBesideTheLibrary) {
  ExportedLibrary library;
  AppConfig exporting = library.config;
  exporting.agentTranscripts = withStorage(exporting, std::nullopt);
  EXPECT_EQ(refusalOf([&] { reviewExportRetirement(exporting, library.context); }),
            "Turn off meeting and chat Markdown exports before removing exported copies.");
  exporting = library.config;
  exporting.meetingStorage.reset();
  EXPECT_EQ(refusalOf([&] { reviewExportRetirement(exporting, library.context); }),
            "Turn off meeting and chat Markdown exports before removing exported copies.");

  AppConfig overlapping = library.config;
  for (const auto& folder : {library.store, library.store / "transcripts", library.store.parent_path()}) {
    overlapping.destinations = {{"x", folder.string(), "", std::nullopt}};
    EXPECT_EQ(refusalOf([&] { reviewExportRetirement(overlapping, library.context); }),
              "An export folder overlaps the canonical library.");
  }
  overlapping.destinations = {{"x", library.store.string() + "-notes", "", std::nullopt}};
  EXPECT_EQ(refusalOf([&] { reviewExportRetirement(overlapping, library.context); }), "done");

  AppConfig fromHome = library.config;
  fromHome.agentTranscripts = withDestination(fromHome, "~/notes");
  EXPECT_EQ(reviewExportRetirement(fromHome, library.context).folders,
            (std::vector<std::string>{library.notes.string()}));

  fs::create_directory_symlink(library.notes, library.home / "linked-notes");
  AppConfig linked = library.config;
  linked.destinations = {{"x", (library.home / "linked-notes").string(), "", std::nullopt}};
  EXPECT_EQ(refusalOf([&] { reviewExportRetirement(linked, library.context); }),
            "Export removal does not follow symlinks.");
}

TEST(ExportRetirement, ANoteChangedSinceReviewMovesNothing) {
  ExportedLibrary library;
  const auto plan = reviewExportRetirement(library.config, library.context);
  ASSERT_EQ(plan.files, 3);
  const fs::path touched = plan.selections[1].note.path;
  fs::last_write_time(touched, fs::last_write_time(touched) + std::chrono::seconds(5));
  EXPECT_EQ(refusalOf([&] { applyExportRetirement(plan, library.config, library.moveToTrash(), library.context); }),
            "A reviewed export or canonical transcript changed. Review again.");
  EXPECT_TRUE(CleanupFixture::filesBelow(library.trash).empty());
  EXPECT_FALSE(fs::exists(library.store / "cleanup-history" / (plan.id.text() + ".jsonl")));
  EXPECT_FALSE(fs::exists(library.store / "storage-cleanup.lock"));

  AppConfig moved = library.config;
  moved.destinations = {{"x", (library.home / "elsewhere").string(), "", std::nullopt}};
  EXPECT_EQ(refusalOf([&] { applyExportRetirement(plan, moved, library.moveToTrash(), library.context); }),
            "Storage configuration changed. Review exported copies again.");
}

// Before anything moves, each note must still be the bytes reviewed and its transcript the one
// that confirmed it.
TEST(ExportRetirement, ANoteRewrittenUnseenOrATranscriptSavedSinceReviewMovesNothing) {
  const auto refusalAfter = [](const std::function<void(const RetiredExportSelection&)>& change) {
    ExportedLibrary library;
    const auto plan = reviewExportRetirement(library.config, library.context);
    EXPECT_EQ(plan.files, 3);
    change(plan.selections.at(2));
    const std::string refusal =
        refusalOf([&] { applyExportRetirement(plan, library.config, library.moveToTrash(), library.context); });
    EXPECT_TRUE(CleanupFixture::filesBelow(library.trash).empty());
    return refusal;
  };
  constexpr std::string_view changed = "A reviewed export or canonical transcript changed. Review again.";
  EXPECT_EQ(refusalAfter([](const RetiredExportSelection& selection) {
              CleanupFixture::rewriteInPlaceUnseen(selection.note.path);
            }),
            changed);
  EXPECT_EQ(refusalAfter([](const RetiredExportSelection& selection) {
              writeFixtureFile(selection.canonical.path, readFixtureFile(selection.canonical.path) + " ");
            }),
            changed);
}

TEST(ExportRetirement, ATranscriptWithoutPassagesConfirmsNoNote) {
  ExportedLibrary library;
  const auto before = reviewExportRetirement(library.config, library.context);
  ASSERT_EQ(before.files, 3);
  const fs::path canonical = before.selections[0].canonical.path;
  Transcript emptied = TessarynJSON::decode<Transcript>(readFixtureFile(canonical));
  ASSERT_FALSE(emptied.exports.empty());
  emptied.segments.clear();
  writeFixtureFile(canonical, TessarynJSON::encode(emptied));

  const auto plan = reviewExportRetirement(library.config, library.context);
  EXPECT_EQ(plan.files, 2);
  EXPECT_EQ(plan.exclusions.at(before.selections[0].note.path),
            "Configuration error: Canonical transcript does not confirm this export.");
}

TEST(ExportRetirement, AFailingMoveStopsAfterTheNotesAlreadyMoved) {
  ExportedLibrary library;
  const auto plan = reviewExportRetirement(library.config, library.context);
  int calls = 0;
  const MoveToTrash trash = [&, inner = library.moveToTrash()](const fs::path& item) {
    if (++calls == 2) throw TessarynError::configuration("The Trash is full.");
    return inner(item);
  };
  const auto result = applyExportRetirement(plan, library.config, trash, library.context);
  EXPECT_EQ(result.completed, 1);
  EXPECT_EQ(result.trashLocations.size(), 1U);
  EXPECT_EQ(result.errors,
            (std::vector<std::string>{"Stopped after 1 exports: Configuration error: The Trash is full."}));
  EXPECT_TRUE(fs::exists(plan.selections[1].note.path));
  EXPECT_TRUE(fs::exists(plan.selections[2].note.path));
}

TEST(ExportRetirement, AnIdAfterAnySpaceSeparatorIsFoundAndALineBreakEndsIt) {
  ExportedLibrary library;
  const auto notes = reviewExportRetirement(library.config, library.context).notePaths();
  ASSERT_EQ(notes.size(), 3U);
  // Each respaced note is also kept as a snapshot of its chat, as if the collector had written it so.
  const auto respaced = [&](const std::string& note, const std::string& before, const std::string& after) {
    std::string text = readFixtureFile(note);
    const std::size_t key = text.find("transcript_id: ");
    const std::size_t end = text.find('\n', key);
    const std::string id = text.substr(key + 15, end - key - 15);
    text.replace(key, end - key, "transcript_id:" + before + id + after);
    writeFixtureFile(note, text);
    const fs::path chatFolder = library.store / "agent-imports" / Uuid::parse(id)->text();
    writeFixtureFile(chatFolder / "respaced.export.md.lzfse", lzfseEncode(text));
  };
  respaced(notes[0], "\u00A0\t", "\u3000");
  respaced(notes[1], " ", "\f");
  const auto plan = reviewExportRetirement(library.config, library.context);
  EXPECT_EQ(plan.notePaths(), (std::vector<std::string>{notes[0], notes[2]}));
  EXPECT_EQ(plan.exclusions.at(notes[1]), "Configuration error: Not an identified Tessaryn export.");
}

}  // namespace
}  // namespace tessaryn
