// A chat's note has the same name and front-matter transcript in any library, so the note found
// where a chat's note goes may be the user's edit of the library's own note, another library's
// note, or a file the user wrote there. Only the library's own unedited note is ever written over.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "collection_fixture.hpp"
#include "tessaryn/library/collection/agent_note_files.hpp"
#include "tessaryn/library/notes/folder_destination.hpp"

namespace tessaryn {
namespace {

namespace fs = std::filesystem;
using testing::CollectionFixture;
using testing::notePath;
using testing::readFixtureFile;
using testing::sessionFile;
using testing::writeFixtureFile;

class NotesInAChatsPlaceTest : public ::testing::Test, protected CollectionFixture {
 protected:
  AgentCollectionReport collectInto(const fs::path& otherStore, const fs::path& otherNotes) const {
    AgentTranscriptSource chats = source();
    chats.destinationPath = otherNotes.string();
    fs::create_directories(otherNotes);
    return AgentTranscriptCollector(options()).collect({.sources = {chats}, .enabled = true, .intervalMinutes = 60},
                                                       otherStore);
  }

  // The note of S1, edited by the user.
  fs::path collectAndEditTheNote() {
    collect();
    const fs::path note = notePath(row("S1"));
    writeFixtureFile(note, readFixtureFile(note) + "\nMy own remark.\n");
    return note;
  }

  static std::string keptAndNamed(const fs::path& note) {
    return "Claude Code: S1.jsonl: Configuration error: The note in this chat's place was not written by this "
           "library or was edited since, so it was kept. Move it elsewhere to collect the chat: " +
           note.string();
  }
};

TEST_F(NotesInAChatsPlaceTest, ANoteThatIsNotTheLibrarysOwnUneditedIsKeptAndNamed) {
  const struct {
    std::string road;
    std::function<fs::path()> prepare;  // returns the note in the chat's place
  } roads[] = {
      {"a fresh library collecting into the same notes folder",
       [&] {
         const fs::path note = collectAndEditTheNote();
         fs::remove_all(store);
         return note;
       }},
      {"a library that lost its manifest and kept the note's snapshot",
       [&] {
         const fs::path note = collectAndEditTheNote();
         fs::remove(store / "agent-imports" / "manifest.json");
         return note;
       }},
      {"a note written at the chat's name before its first run",
       [&] {
         // Any library gives the chat the same note and identifier; a scratch one tells them.
         EXPECT_EQ(collectInto(home / "scratch-store", home / "scratch-notes").errors, std::vector<std::string>{});
         const fs::path scratchNote = *fs::directory_iterator(home / "scratch-notes");
         const auto id = FolderDestination::frontMatterTranscriptID(readFixtureFile(scratchNote));
         const fs::path note = notes / scratchNote.filename();
         writeFixtureFile(note, "---\ntranscript_id: " + id.value_or("") + "\n---\n\nMy plans for this chat.\n");
         return note;
       }},
  };
  for (const auto& [road, prepare] : roads) {
    SCOPED_TRACE(road);
    fs::remove_all(store);
    fs::remove_all(notes);
    fs::create_directories(notes);
    writeFixtureFile(input / "S1.jsonl", sessionFile("S1", 2));
    const fs::path note = prepare();
    const std::string kept = readFixtureFile(note);
    writeFixtureFile(input / "S1.jsonl", sessionFile("S1", 4));

    const AgentCollectionReport report = collect();
    EXPECT_EQ(report.errors, std::vector<std::string>{keptAndNamed(note)});
    EXPECT_EQ(report.exported, 0);
    EXPECT_EQ(readFixtureFile(note), kept);
    EXPECT_EQ(std::distance(fs::directory_iterator(notes), fs::directory_iterator()), 1);
  }
}

// The other side: the library's own note, unedited, is written again when the chat changes, even
// when the manifest that named it is lost.
TEST_F(NotesInAChatsPlaceTest, TheLibrarysOwnUneditedNoteIsStillUpdated) {
  writeFixtureFile(input / "S1.jsonl", sessionFile("S1", 2));
  collect();
  const fs::path note = notePath(row("S1"));
  fs::remove(store / "agent-imports" / "manifest.json");
  writeFixtureFile(input / "S1.jsonl", sessionFile("S1", 4));

  const AgentCollectionReport report = collect();
  EXPECT_EQ(report.errors, std::vector<std::string>{});
  EXPECT_EQ(report.exported, 1);
  const AgentArchiveEntry stored = row("S1");
  EXPECT_EQ(notePath(stored), note);
  EXPECT_NE(readFixtureFile(note).find("topic message 3"), std::string::npos);
  EXPECT_EQ(AgentNoteFiles::readSnapshot(store / "agent-imports" / stored.transcriptID.text() /
                                         stored.exportedSnapshot.value_or("")),
            readFixtureFile(note));
}

}  // namespace
}  // namespace tessaryn
