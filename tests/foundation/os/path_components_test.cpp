#include "tessaryn/foundation/os/path_components.hpp"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tessaryn
