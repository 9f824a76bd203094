// Notes exported into a folder that already holds the user's own files: each transcript gets exactly
// one note, nothing else in the folder changes, and every note's front matter reads back as YAML with
// the title and names exactly as they were.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <boost/describe.hpp>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "note_fixtures.hpp"
#include "support/temporary_folder.hpp"
#include "tessaryn/foundation/json/tessaryn_json.hpp"
#include "tessaryn/foundation/os/child_process.hpp"
#include "tessaryn/library/notes/folder_destination.hpp"

namespace tessaryn {
namespace {

using testing::meeting;
using testing::readFixtureFile;
using testing::TemporaryFolder;
using testing::writeFixtureFile;

// What the YAML reader made of a note's front matter.
struct FrontMatter {
  std::vector<std::string> keys;
  std::string transcript_id;
  std::string title;
  std::optional<std::vector<std::string>> attendees;
};
BOOST_DESCRIBE_STRUCT(FrontMatter, (), (keys, transcript_id, title, attendees))

// Reads the block between the first two "---" lines with a YAML parser and prints what it holds.
constexpr std::string_view frontMatterReader = R"(
import json, sys, yaml
lines = open(sys.argv[1], encoding="utf-8").read().split("\n")
assert lines[0] == "---", "no front matter"
end = lines.index("---", 1)
data = yaml.safe_load("\n".join(lines[1:end]))
print(json.dumps({"keys": sorted(data), "transcript_id": data["transcript_id"], "title": data["title"],
                  "attendees": data.get("attendees")}))
)";

FrontMatter frontMatterOf(const std::filesystem::path& note) {
  const ChildCommand python{"/usr/bin/python3", {"-c", std::string(frontMatterReader), note.string()}, {}, {}};
  const auto result = runChildProcess(python, {}, Deadline::after(60));
  EXPECT_TRUE(result.succeeded()) << note << ": " << result.error;
  return TessarynJSON::decode<FrontMatter>(result.output);
}

// Every entry of a folder with what identifies it: the bytes of a file, the target of a link, "folder"
// or "fifo".
std::map<std::string, std::string> contentsOf(const std::filesystem::path& folder) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const auto name = entry.path().filename().string();
    const auto status = entry.symlink_status().type();
    if (status == std::filesystem::file_type::symlink) {
      contents[name] = "-> " + std::filesystem::read_symlink(entry.path()).string();
    } else if (status == std::filesystem::file_type::directory) {
      contents[name] = "folder";
    } else if (status == std::filesystem::file_type::fifo) {
      contents[name] = "fifo";
    } else {
      contents[name] = readFixtureFile(entry.path());
    }
  }
  return contents;
}

TEST(SharedFolderExport, TrickyTitlesGiveOneReadableNoteEachAndTouchNothingElse) {
  const TemporaryFolder temporary;
  const auto folder = temporary / "Notes";
  const std::string foreignNote = "---\ntranscript_id: 11111111-2222-4333-8444-555555555555\n---\nmine\n";
  writeFixtureFile(folder / "Plan.md", foreignNote);
  writeFixtureFile(temporary / "outside.md", "kept\n");
  std::filesystem::create_symlink(temporary / "outside.md", folder / "He_said_ship_it.md");
  std::filesystem::create_symlink(temporary / "gone.md", folder / "Line_oneLine_two.md");
  writeFixtureFile(folder / "Cpathtonotes.md" / "inside.md", "inside\n");
  ASSERT_EQ(::mkfifo((folder / "title_injectedsource_evil---key_x.md").c_str(), 0600), 0);
  const auto before = contentsOf(folder);

  std::vector<Transcript> transcripts = {
      meeting("6F1C2B9E-4A7D-4C1B-9E2A-3D5F7A9B1C2D", "He said \"ship it\""),
      meeting("0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9", "C:\\path\\to\\notes\\"),
      meeting("6A3E0B7C-1D2F-4A5B-8C9D-0E1F2A3B4C5D", "Line one\nLine two\r\n"),
      meeting("7B4F1C8D-2E3A-4B6C-9D0E-1F2A3B4C5D6E", "../../escape"),
      meeting("8C5A2D9E-3F4B-4C7D-8E1F-2A3B4C5D6E7F", "title: injected\nsource: evil\n---\nkey: x"),
      meeting("9D6B3E0F-4A5C-4D8E-9F2A-3B4C5D6E7F80", "Plan"),
      meeting("AE7C4F1A-5B6D-4E9F-8A3B-4C5D6E7F8091", "Plan"),
  };
  transcripts[0].participants = {{"Eve: admin\nrole: owner", std::nullopt, false}, {"Ana", std::nullopt, true}};

  FolderDestination destination(FolderDestinationConfig{"notes", folder.string(), "{{title_slug}}.md", std::nullopt},
                                TimeZone::utc(), std::nullopt, std::nullopt, Environment::fromVariables({}));
  std::map<std::string, std::string> written;
  for (int round = 0; round < 2; ++round) {
    for (const auto& transcript : transcripts) {
      const auto location = destination.exportTranscript(transcript, {}).location;
      const auto [entry, added] = written.emplace(transcript.id.text(), location);
      EXPECT_EQ(entry->second, location) << transcript.title;
      EXPECT_EQ(std::filesystem::path(location).parent_path(), folder);
    }
  }

  const std::map<std::string, std::string> expectedNames = {
      {"6F1C2B9E-4A7D-4C1B-9E2A-3D5F7A9B1C2D", "He_said_ship_it-2.md"},
      {"0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9", "Cpathtonotes-2.md"},
      {"6A3E0B7C-1D2F-4A5B-8C9D-0E1F2A3B4C5D", "Line_oneLine_two-2.md"},
      {"7B4F1C8D-2E3A-4B6C-9D0E-1F2A3B4C5D6E", "....escape.md"},
      {"8C5A2D9E-3F4B-4C7D-8E1F-2A3B4C5D6E7F", "title_injectedsource_evil---key_x-2.md"},
      {"9D6B3E0F-4A5C-4D8E-9F2A-3B4C5D6E7F80", "Plan-2.md"},
      {"AE7C4F1A-5B6D-4E9F-8A3B-4C5D6E7F8091", "Plan-3.md"},
  };
  auto after = contentsOf(folder);
  for (const auto& transcript : transcripts) {
    const auto name = expectedNames.at(transcript.id.text());
    EXPECT_EQ(written.at(transcript.id.text()), (folder / name).string());
    const auto frontMatter = frontMatterOf(folder / name);
    EXPECT_EQ(frontMatter.title, transcript.title);
    EXPECT_EQ(frontMatter.transcript_id, transcript.id.text());
    const bool hasAttendees = !transcript.participants.empty();
    std::vector<std::string> keys = {"created_at", "device", "source", "title", "transcript_id", "updated_at"};
    if (hasAttendees) keys.insert(keys.begin(), "attendees");
    EXPECT_EQ(frontMatter.keys, keys) << transcript.title;
    after.erase(name);
  }
  EXPECT_EQ(frontMatterOf(folder / "He_said_ship_it-2.md").attendees,
            (std::vector<std::string>{"Eve: admin\nrole: owner", "Ana"}));
  EXPECT_EQ(after, before);
  EXPECT_EQ(readFixtureFile(temporary / "outside.md"), "kept\n");
  EXPECT_FALSE(std::filesystem::exists(temporary / "gone.md"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temporary.path()), {}), 2);
}

}  // namespace
}  // namespace tessaryn
