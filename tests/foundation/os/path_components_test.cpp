#include "tessaryn/foundation/os/path_components.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace tessaryn {
namespace {

TEST(IsInside, ComparesWholeComponents) {
  struct Case {
    const char* path;
    const char* folder;
    bool inside;
  };
  const Case cases[] = {
      {"/a/b", "/a/b", true},   {"/a/b/c", "/a/b", true},   {"/a/b/", "/a/b", true},      {"/a/b/c", "/a/b/", true},
      {"/a/bc", "/a/b", false}, {"/a", "/a/b", false},      {"/a/b/../c", "/a/b", false}, {"/a/./b/c", "/a/b", true},
      {"/x", "/", true},        {"a/b", "/a", false},       {"/a/b", "a", false},         {"a/b/c", "a/b", true},
      {"/a//b", "/a/b", true},  {"/a/b/..", "/a/b", false},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(isInside(test.path, test.folder), test.inside) << test.path << " in " << test.folder;
  }
}

TEST(FolderOf, GivesTheParentOrTheCurrentFolder) {
  EXPECT_EQ(folderOf("/a/b/config.json"), "/a/b");
  EXPECT_EQ(folderOf("config.json"), ".");
}

TEST(IsPlainFileName, RefusesAnythingThatLeavesTheFolder) {
  using namespace std::string_view_literals;
  for (const auto name : {"mic.wav"sv, ".hidden"sv, "a b"sv, "...."sv}) EXPECT_TRUE(isPlainFileName(name)) << name;
  for (const auto name : {""sv, "."sv, ".."sv, "../mic.wav"sv, "/etc/passwd"sv, "a/b"sv, "a\0b"sv}) {
    EXPECT_FALSE(isPlainFileName(name)) << name;
  }
}

TEST(IsReadableFile, IsFalseForWhatIsNotThere) {
  EXPECT_TRUE(isReadableFile("/"));
  EXPECT_FALSE(isReadableFile("/nonexistent-folder-of-tessaryn/file"));
}

}  // namespace
}  // namespace tessaryn
