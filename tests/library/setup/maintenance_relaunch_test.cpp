#include "tessaryn/library/setup/maintenance_relaunch.hpp"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "support/temporary_folder.hpp"

namespace tessaryn {
namespace {

using testing::TemporaryFolder;
using testing::writeFixtureFile;

constexpr double now = 1'750'000'000;

std::string markerWrittenAt(double createdAt) {
  return R"({"reason":"local-maintenance-install","createdAt":)" + std::to_string(createdAt) + "}";
}

class MaintenanceRelaunchTest : public ::testing::Test {
 protected:
  TemporaryFolder folder;
  std::filesystem::path marker = folder / "maintenance-relaunch.json";

  bool consume() const { return MaintenanceRelaunch::consumeMarker(folder.path(), Date::fromSecondsSince1970(now)); }
};

TEST_F(MaintenanceRelaunchTest, AWellFormedMarkerIsTakenOnceAndCountsWhenFresh) {
  const struct {
    double age;
    bool relaunch;
  } cases[] = {{0, true}, {900, true}, {901, false}, {-1, false}};
  for (const auto& test : cases) {
    writeFixtureFile(marker, markerWrittenAt(now - test.age));
    EXPECT_EQ(consume(), test.relaunch) << test.age;
    EXPECT_FALSE(std::filesystem::exists(marker)) << test.age;
    EXPECT_FALSE(consume());
  }
  writeFixtureFile(marker, R"({"createdAt":1750000000,"reason":"local-maintenance-install","by":"installer"})");
  EXPECT_TRUE(consume());
}

TEST_F(MaintenanceRelaunchTest, AMarkerThatIsNotAcceptedStaysAndNeverCounts) {
  const auto fresh = markerWrittenAt(now);
  const struct {
    const char* name;
    std::function<void()> write;
  } cases[] = {
      {"too large", [&] { writeFixtureFile(marker, fresh + std::string(4097 - fresh.size(), ' ')); }},
      {"a link",
       [&] {
         writeFixtureFile(folder / "real.json", fresh);
         std::filesystem::create_symlink(folder / "real.json", marker);
       }},
      {"another user's",
       [&] {
         writeFixtureFile(marker, fresh);
         ASSERT_EQ(::chown(marker.c_str(), 4242, 4242), 0);
       }},
      {"another reason", [&] { writeFixtureFile(marker, R"({"reason":"update","createdAt":1750000000})"); }},
      {"a text time", [&] { writeFixtureFile(marker, R"({"reason":"local-maintenance-install","createdAt":"now"})"); }},
      {"not an object", [&] { writeFixtureFile(marker, "[1750000000]"); }},
      {"not JSON", [&] { writeFixtureFile(marker, "{"); }},
  };
  for (const auto& test : cases) {
    test.write();
    EXPECT_FALSE(consume()) << test.name;
    EXPECT_TRUE(std::filesystem::is_symlink(marker) || std::filesystem::exists(marker)) << test.name;
    std::filesystem::remove(marker);
  }
  EXPECT_FALSE(consume());
}

}  // namespace
}  // namespace tessaryn
