#include "tessaryn/foundation/os/held_entry.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/temporary_folder.hpp"

namespace tessaryn {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryFolder;
using testing::writeFixtureFile;

// What was held is known wherever a move took it, and nothing put at its name meanwhile (a link to
// it, a copy of it) passes for it.
TEST(HeldEntry, IsFoundWhereAMoveTookItAndNeverInWhatTookItsName) {
  TemporaryFolder folder;
  writeFixtureFile(folder / "note.md", "the note");
  const HeldEntry held(folder / "note.md");
  EXPECT_TRUE(held.isAt(folder / "note.md"));

  fs::rename(folder / "note.md", folder / "moved.md");
  EXPECT_TRUE(held.isAt(folder / "moved.md"));
  EXPECT_FALSE(held.isAt(folder / "note.md")) << "nothing stands at the name";

  fs::create_symlink(folder / "moved.md", folder / "note.md");
  EXPECT_FALSE(held.isAt(folder / "note.md")) << "a link to the entry is not the entry";
  fs::remove(folder / "note.md");
  fs::copy_file(folder / "moved.md", folder / "note.md");
  EXPECT_FALSE(held.isAt(folder / "note.md")) << "a copy is another entry";
}

// A link is held as the link itself, never as what it names, and a folder is held like a file.
TEST(HeldEntry, HoldsALinkItselfAndAFolder) {
  TemporaryFolder folder;
  writeFixtureFile(folder / "target", "bytes");
  fs::create_symlink(folder / "target", folder / "link");
  const HeldEntry link(folder / "link");
  EXPECT_TRUE(S_ISLNK(link.status().st_mode));
  EXPECT_FALSE(link.isAt(folder / "target"));

  fs::create_directory(folder / "frames");
  const HeldEntry frames(folder / "frames");
  EXPECT_TRUE(S_ISDIR(frames.status().st_mode));
  EXPECT_TRUE(frames.isAt(folder / "frames"));
  EXPECT_THROW(HeldEntry(folder / "missing"), fs::filesystem_error);
}

}  // namespace
}  // namespace tessaryn
