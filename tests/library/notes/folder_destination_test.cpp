#include "tessaryn/library/notes/folder_destination.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "note_fixtures.hpp"
#include "support/file_size_limit.hpp"
#include "support/temporary_folder.hpp"
#include "tessaryn/foundation/core/cancelled.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"

namespace tessaryn {
namespace {

using testing::meeting;
using testing::readFixtureFile;
using testing::TemporaryFolder;
using testing::writeFixtureFile;

constexpr std::string_view firstID = "6F1C2B9E-4A7D-4C1B-9E2A-3D5F7A9B1C2D";
constexpr std::string_view otherID = "0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9";
constexpr std::string_view idBody = "transcript_id: {{id}}\n{{title}}";

const FixedClock exportClock(testing::dateAt("2025-03-05T08:00:00Z"));

FolderDestination destinationFor(const std::filesystem::path& folder, std::string filenameTemplate,
                                 std::optional<std::string> body = std::string(idBody),
                                 std::optional<FolderDestination::ReviewedExport> reviewed = std::nullopt) {
  return FolderDestination(
      FolderDestinationConfig{"notes", folder.string(), std::move(filenameTemplate), std::move(body)}, TimeZone::utc(),
      std::nullopt, std::move(reviewed), Environment::fromVariables({{"HOME", folder.parent_path().string()}}),
      exportClock);
}

std::string exportErrorOf(FolderDestination& destination, const Transcript& transcript) {
  try {
    destination.exportTranscript(transcript, {});
  } catch (const TessarynError& error) {
    if (error.kind() != TessarynError::Kind::destinationFailed) return "(another kind) " + error.message();
    return error.message();
  }
  return "(no error)";
}

ino_t inodeOf(const std::filesystem::path& path) {
  struct stat status{};
  if (::lstat(path.c_str(), &status) != 0) return 0;
  return status.st_ino;
}

TEST(FolderDestination, ExportsTheSameTranscriptOverItsOwnNote) {
  const TemporaryFolder temporary;
  auto destination = destinationFor(temporary / "Notes", "meeting.md");
  const auto transcript = meeting(firstID, "Standup");

  const auto first = destination.exportTranscript(transcript, {});
  const auto second = destination.exportTranscript(transcript, {});
  EXPECT_EQ(first, (ExportRecord{"notes", (temporary / "Notes/meeting.md").string(), exportClock.now()}));
  EXPECT_EQ(second, first);
  EXPECT_EQ(readFixtureFile(temporary / "Notes/meeting.md"), "transcript_id: " + std::string(firstID) + "\nStandup\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temporary / "Notes"), {}), 1);
}

TEST(FolderDestination, TheNextExportRemovesTheTemporaryNotesThatKilledExportsLeft) {
  const TemporaryFolder temporary;
  const auto folder = temporary / "Notes";
  auto destination = destinationFor(folder, "{{title}}.md");
  ASSERT_TRUE(testing::killedInMidWrite(16, [&] { destination.exportTranscript(meeting(firstID, "Private"), {}); }));
  std::set<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) left.insert(entry.path().filename().string());
  ASSERT_EQ(left.size(), 1U);
  ASSERT_TRUE(left.begin()->starts_with(".Private.md.")) << *left.begin();

  // What only looks like one of ours is the user's, and stays.
  const std::string id = "0f8e4c2a-1b3d-4e5f-8a9b-0c1d2e3f4a5b";
  const std::vector<std::string> kept{".draft.txt." + id + ".tmp", "Plan.md." + id + ".tmp", ".Plan.md.tmp",
                                      ".Plan.md." + id + ".tmp.bak"};
  for (const auto& name : kept) writeFixtureFile(folder / name, "mine");
  std::filesystem::create_directory(folder / (".Folder.md." + id + ".tmp"));
  std::filesystem::create_symlink(temporary / "target", folder / (".Link.md." + id + ".tmp"));

  destination.exportTranscript(meeting(otherID, "Standup"), {});
  std::set<std::string> expected(kept.begin(), kept.end());
  expected.insert({"Standup.md", ".Folder.md." + id + ".tmp", ".Link.md." + id + ".tmp"});
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  EXPECT_EQ(names, expected);
}

TEST(FolderDestination, ANoteThatNamesNoTranscriptIsNeverTakenOver) {
  const TemporaryFolder temporary;
  auto destination = destinationFor(temporary.path(), "meeting.md", std::string("{{title}}\n"));
  const auto transcript = meeting(firstID, "Standup");
  for (const char* expected : {"meeting.md", "meeting-2.md", "meeting-3.md"}) {
    EXPECT_EQ(destination.exportTranscript(transcript, {}).location, (temporary / expected).string());
    EXPECT_EQ(readFixtureFile(temporary / expected), "Standup\n");
  }
}

TEST(FolderDestination, PassesOverWhatIsNotThisTranscriptsNote) {
  const TemporaryFolder temporary;
  const std::string id(firstID);
  writeFixtureFile(temporary / "outside.md", "transcript_id: " + id + "\n");
  const std::string lowerID = meeting(firstID, "").id.lowercaseText();
  const struct {
    const char* filename;
    const char* written;
    std::function<void(const std::filesystem::path&)> occupy;
  } cases[] = {
      {"other.md", "other-2.md",
       [](const auto& path) { writeFixtureFile(path, "---\ntranscript_id: " + std::string(otherID)); }},
      {"lower.md", "lower-2.md", [&](const auto& path) { writeFixtureFile(path, "transcript_id: " + lowerID); }},
      {"link.md", "link-2.md",
       [&](const auto& path) { std::filesystem::create_symlink(temporary / "outside.md", path); }},
      {"dangling.md", "dangling-2.md",
       [&](const auto& path) { std::filesystem::create_symlink(temporary / "missing.md", path); }},
      {"folder.md", "folder-2.md", [&](const auto& path) { writeFixtureFile(path / "x.md", "transcript_id: " + id); }},
      {"binary.md", "binary-2.md",
       [&](const auto& path) { writeFixtureFile(path, "transcript_id: " + id + "\n\xFF"); }},
      {"notes", "notes-2", [](const auto& path) { writeFixtureFile(path, "no id"); }},
  };
  for (const auto& test : cases) {
    const auto folder = temporary / ("case-" + std::string(test.filename));
    std::filesystem::create_directories(folder);
    test.occupy(folder / test.filename);
    const auto before = std::filesystem::symlink_status(folder / test.filename).type();

    auto destination = destinationFor(folder, test.filename);
    EXPECT_EQ(destination.exportTranscript(meeting(firstID, "T"), {}).location, (folder / test.written).string());
    EXPECT_EQ(std::filesystem::symlink_status(folder / test.filename).type(), before) << test.filename;
  }
  EXPECT_EQ(readFixtureFile(temporary / "outside.md"), "transcript_id: " + id + "\n");
  EXPECT_FALSE(std::filesystem::exists(temporary / "missing.md"));
}

TEST(FolderDestination, RefusesARenderedNameThatIsNotAPlainFileName) {
  const TemporaryFolder temporary;
  const auto folder = temporary / "Notes";
  const std::vector<std::string> filenames = {"", ".", "..", "{{title}}", "sub/{{id}}.md", std::string("a\0b.md", 6)};
  for (const auto& filename : filenames) {
    auto destination = destinationFor(folder, filename);
    EXPECT_EQ(exportErrorOf(destination, meeting(firstID, "../x")),
              "notes: The file name template does not give a plain file name for this transcript. Change the "
              "template in Settings.")
        << filename;
  }
  auto titled = destinationFor(folder, "{{title}}");
  EXPECT_EQ(exportErrorOf(titled, meeting(firstID, "..")).substr(0, 7), "notes: ");
  EXPECT_FALSE(std::filesystem::exists(folder));
  EXPECT_FALSE(std::filesystem::exists(temporary / "x"));
}

TEST(FolderDestination, FolderFailuresNameTheDestination) {
  const TemporaryFolder temporary;
  writeFixtureFile(temporary / "file", "");
  auto destination = destinationFor(temporary / "file/Notes", "meeting.md");
  const auto message = exportErrorOf(destination, meeting(firstID, "T"));
  EXPECT_TRUE(message.starts_with("notes: ")) << message;
  EXPECT_EQ(readFixtureFile(temporary / "file"), "");
}

TEST(FolderDestination, AddsOneFinalLineFeedWhenTheBodyLacksIt) {
  const TemporaryFolder temporary;
  auto bare = destinationFor(temporary.path(), "a.md", std::string("{{title}}"));
  auto ended = destinationFor(temporary.path(), "b.md", std::string("{{title}}\n"));
  bare.exportTranscript(meeting(firstID, "T"), {});
  ended.exportTranscript(meeting(firstID, "T"), {});
  EXPECT_EQ(readFixtureFile(temporary / "a.md"), "T\n");
  EXPECT_EQ(readFixtureFile(temporary / "b.md"), "T\n");
}

TEST(FolderDestination, ExpandsTheHomeFolderInItsPath) {
  const TemporaryFolder temporary;
  const FolderDestination destination(FolderDestinationConfig{"notes", "~/Notes/./a/../", "m.md", std::nullopt},
                                      TimeZone::utc(), std::nullopt, std::nullopt,
                                      Environment::fromVariables({{"HOME", temporary.path().string()}}));
  EXPECT_EQ(destination.folderURL(), temporary / "Notes");
}

TEST(FolderDestination, AStopRequestEndsTheExportBeforeItWrites) {
  const TemporaryFolder temporary;
  auto destination = destinationFor(temporary / "Notes", "m.md");
  std::stop_source stop;
  stop.request_stop();
  EXPECT_THROW(destination.exportTranscript(meeting(firstID, "T"), stop.get_token()), Cancelled);
  EXPECT_FALSE(std::filesystem::exists(temporary / "Notes/m.md"));
}

TEST(FolderDestination, PlansWithoutWritingAndAvoidsTakenNames) {
  const TemporaryFolder temporary;
  const auto destination = destinationFor(temporary.path(), "Meeting.md");
  const auto planned = destination.plannedNote(meeting(firstID, "T"), {"meeting.md", "Meeting-2.md"});
  EXPECT_EQ(planned.file, temporary / "Meeting-2.md");
  EXPECT_EQ(planned.bytes, "transcript_id: " + std::string(firstID) + "\nT\n");
  EXPECT_EQ(destination.plannedFile(meeting(firstID, "T"), {"meeting.md", "Meeting-2.md"}), planned.file);
  EXPECT_TRUE(std::filesystem::is_empty(temporary.path()));
  EXPECT_EQ(destinationFor(temporary / "missing", "m.md").plannedNote(meeting(firstID, "T"), {}).file,
            temporary / "missing/m.md");
}

TEST(FolderDestination, ReadsTheTranscriptIDOfNotes) {
  const struct {
    std::string_view text;
    std::optional<std::string> id;
  } cases[] = {
      {"---\ntranscript_id: \t ABC \t\ntitle: x", "ABC"},
      {"intro\ntranscript_id:XYZ", "XYZ"},
      {"transcript_id: first\ntranscript_id: second", "first"},
      {" transcript_id: indented", std::nullopt},
      {"transcript_id: crlf\r\n", "crlf\r"},
      {"no id here", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(FolderDestination::frontMatterTranscriptID(test.text), test.id) << test.text;
  }

  const TemporaryFolder temporary;
  writeFixtureFile(temporary / "note.md", "transcript_id: ABC\n");
  writeFixtureFile(temporary / "binary.md", "transcript_id: ABC\n\xC3");
  std::filesystem::create_symlink(temporary / "note.md", temporary / "link.md");
  EXPECT_EQ(FolderDestination::transcriptID(temporary / "note.md"), "ABC");
  EXPECT_EQ(FolderDestination::transcriptID(temporary / "binary.md"), std::nullopt);
  EXPECT_EQ(FolderDestination::transcriptID(temporary / "link.md"), std::nullopt);
  EXPECT_EQ(FolderDestination::transcriptID(temporary / "missing.md"), std::nullopt);
}

// A reviewed export approved for `filename` and the bytes `approved`, finding `seen` acceptable.
FolderDestination::ReviewedExport approval(std::string filename, const std::string& approved,
                                           const std::string& seen = "") {
  return {std::move(filename), [approved](std::string_view bytes) { return bytes == approved; },
          [seen](std::string_view bytes) { return bytes == seen; }};
}

TEST(FolderDestination, AReviewedExportWritesOnlyTheApprovedNote) {
  const TemporaryFolder temporary;
  const auto transcript = meeting(firstID, "T");
  const std::string note = "transcript_id: " + std::string(firstID) + "\nT\n";
  const std::string changed = "The approved Markdown content or filename changed.";
  const struct {
    std::string filename;
    std::string approved;
    std::string error;
  } cases[] = {
      {"notes/a.md", note, "notes: Configuration error: " + changed},
      {"a.txt", note, "notes: Configuration error: " + changed},
      {"a.md", "something else\n", "notes: Configuration error: " + changed},
      {"A.MD", note, "(no error)"},
  };
  for (const auto& test : cases) {
    auto destination = destinationFor(temporary / "Notes", "{{title}}.md", std::string(idBody),
                                      approval(test.filename, test.approved));
    EXPECT_EQ(exportErrorOf(destination, transcript), test.error) << test.filename;
  }
  EXPECT_EQ(readFixtureFile(temporary / "Notes/A.MD"), note);
  EXPECT_FALSE(std::filesystem::exists(temporary / "Notes/T.md"));

  const auto inode = inodeOf(temporary / "Notes/A.MD");
  auto again = destinationFor(temporary / "Notes", "x.md", std::string(idBody), approval("A.MD", note));
  EXPECT_EQ(again.exportTranscript(transcript, {}).location, (temporary / "Notes/A.MD").string());
  EXPECT_EQ(inodeOf(temporary / "Notes/A.MD"), inode);
}

TEST(FolderDestination, ARefusedReviewedExportCreatesNoFolder) {
  const TemporaryFolder temporary;
  const auto transcript = meeting(firstID, "T");
  const std::string note = "transcript_id: " + std::string(firstID) + "\nT\n";
  const FolderDestination::ReviewedExport refused[] = {approval("notes/a.md", note), approval("a.txt", note),
                                                       approval("a.md", "something else\n")};
  for (const auto& approved : refused) {
    auto destination = destinationFor(temporary / "Missing/Notes", "{{title}}.md", std::string(idBody), approved);
    EXPECT_NE(exportErrorOf(destination, transcript), "(no error)") << approved.filename;
    EXPECT_FALSE(std::filesystem::exists(temporary / "Missing")) << approved.filename;
  }
}

TEST(FolderDestination, AReviewedExportRefusesWhenTheFileChanged) {
  const TemporaryFolder temporary;
  const auto folder = temporary / "Notes";
  const auto transcript = meeting(firstID, "T");
  const std::string note = "transcript_id: " + std::string(firstID) + "\nT\n";
  const std::string seen = "transcript_id: " + std::string(firstID) + "\nold\n";
  const std::string foreign = "transcript_id: " + std::string(otherID) + "\nold\n";
  const std::string fileChanged =
      "notes: Configuration error: The file at the approved path changed. Preview the export again.";
  writeFixtureFile(folder / "seen.md", seen);
  writeFixtureFile(folder / "foreign.md", foreign);
  writeFixtureFile(folder / "edited.md", seen + "edited\n");
  std::filesystem::create_symlink(folder / "seen.md", folder / "link.md");
  std::filesystem::create_directories(folder / "folder.md");

  const std::string moved = "notes: Configuration error: The approved export path now points to a different file.";
  const struct {
    const char* filename;
    std::string error;
  } cases[] = {{"foreign.md", fileChanged},
               {"edited.md", fileChanged},
               {"link.md", moved},
               {"folder.md", moved},
               {"seen.md", "(no error)"}};
  for (const auto& test : cases) {
    const auto before = std::filesystem::symlink_status(folder / test.filename).type();
    auto destination = destinationFor(folder, "x.md", std::string(idBody), approval(test.filename, note, seen));
    EXPECT_EQ(exportErrorOf(destination, transcript), test.error) << test.filename;
    EXPECT_EQ(std::filesystem::symlink_status(folder / test.filename).type(), before) << test.filename;
  }
  EXPECT_EQ(readFixtureFile(folder / "seen.md"), note);
  EXPECT_EQ(readFixtureFile(folder / "foreign.md"), foreign);
  EXPECT_EQ(readFixtureFile(folder / "edited.md"), seen + "edited\n");
}

}  // namespace
}  // namespace tessaryn
