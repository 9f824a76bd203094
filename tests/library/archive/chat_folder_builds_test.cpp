#include "tessaryn/library/archive/chat_folder_builds.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessaryn {
namespace {

using ChatFolderBuilds::Build;

TEST(ChatFolderBuilds, EveryBuildsNewNameIsTakenForWhatItBuildsAndNothingElseIs) {
  const std::vector<std::pair<Build, LeftOver>> builds{{Build::compressedArchive, LeftOver::file},
                                                       {Build::frameFolder, LeftOver::folderOfFiles},
                                                       {Build::sharedCopy, LeftOver::file},
                                                       {Build::sharingRecovery, LeftOver::file}};
  for (const auto& [build, leftOver] : builds) {
    const std::string name = ChatFolderBuilds::newName(build);
    EXPECT_EQ(ChatFolderBuilds::buildNamed(name), build) << name;
    EXPECT_EQ(ChatFolderBuilds::leftOverNamed(name), leftOver) << name;
    EXPECT_NE(ChatFolderBuilds::newName(build), name);
  }
  EXPECT_EQ(ChatFolderBuilds::leftOverNamed(".manifest.json.0b1f6c2e-8c55-4d7e-a3c1-5f8e7d9a1b20.tmp"), LeftOver::file);

  const std::string id = "0B1F6C2E-8C55-4D7E-A3C1-5F8E7D9A1B20";
  const std::vector<std::string> others{
      id + ".source",
      id + ".source.traw",
      id + ".export.md.lzfse",
      ".shared-frames-v1",
      "before-metadata-v1.json.lzfse",
      "." + id + ".staging",
      ".raw-compress-0b1f6c2e-8c55-4d7e-a3c1-5f8e7d9a1b20",  // no builder writes lower case
      ".raw-compress-" + id + ".mine",
      ".parts-",
      "raw-compress-" + id,
      ".share-recovery-",
      "notes.txt",
  };
  for (const std::string& name : others) {
    EXPECT_FALSE(ChatFolderBuilds::buildNamed(name).has_value()) << name;
    EXPECT_EQ(ChatFolderBuilds::leftOverNamed(name), LeftOver::none) << name;
  }
}

}  // namespace
}  // namespace tessaryn
