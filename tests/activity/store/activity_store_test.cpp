#include "tessaryn/activity/store/activity_store.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/temporary_folder.hpp"
#include "tessaryn/activity/records/record_validation_error.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/json/coding_error.hpp"
#include "tessaryn/foundation/json/tessaryn_json.hpp"

namespace tessaryn {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t roomyBudget = std::int64_t{1} << 40;
const Date now = Date::fromSecondsSince1970(1'700'000'000);
constexpr double day = 86400;

ActivitySegment segmentEndedAgo(double ageSeconds, const std::string& text = "Revenue grew in the third quarter.") {
  auto observation = ActivityObservation::make(Uuid::random(), now - ageSeconds, "com.example.editor", "Editor",
                                               "Quarterly plan", text);
  return ActivitySegment::make(Uuid::random(), {observation});
}

Uuid uuidOf(std::string_view text) { return Uuid::parse(text).value_or(Uuid()); }

std::string fileNameOf(const Uuid& id) { return id.text() + ".json"; }

mode_t modeOf(const fs::path& path) {
  struct stat status{};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

ino_t inodeOf(const fs::path& path) {
  struct stat status{};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status.st_ino;
}

// Everything below `folder`: each item's kind, mode and content, so a test can show it untouched.
std::map<std::string, std::string> snapshotOf(const fs::path& folder) {
  std::map<std::string, std::string> items;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const auto name = fs::relative(entry.path(), folder).string();
    std::string item = std::to_string(modeOf(entry.path())) + ":";
    if (entry.is_symlink()) {
      item += "link " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      item += testing::readFixtureFile(entry.path());
    } else {
      item += "folder";
    }
    items[name] = item;
  }
  return items;
}

void expectRefusal(const std::function<void()>& operation, const std::string& sentence) {
  try {
    operation();
    ADD_FAILURE() << "no refusal; expected: " << sentence;
  } catch (const TessarynError& error) {
    EXPECT_EQ(error.message(), sentence);
  }
}

// Every operation of the store, by name, with what it is handed.
std::vector<std::pair<std::string, std::function<void(const ActivityStore&)>>> everyOperation(const Uuid& storedID) {
  return {
      {"loadPreferences", [](const ActivityStore& store) { store.loadPreferences(); }},
      {"savePreferences", [](const ActivityStore& store) { store.savePreferences({}); }},
      {"saveSegment", [](const ActivityStore& store) { store.saveSegment(segmentEndedAgo(60)); }},
      {"segmentFiles", [](const ActivityStore& store) { store.segmentFiles(); }},
      {"totalBytes", [](const ActivityStore& store) { store.totalBytes(); }},
      {"page", [](const ActivityStore& store) { store.page(0, 10); }},
      {"loadSegment", [storedID](const ActivityStore& store) { store.loadSegment(storedID); }},
      {"prune", [](const ActivityStore& store) { store.prune(now); }},
  };
}

void expectEveryOperationRefused(const ActivityStore& store, const Uuid& storedID, const std::string& sentence) {
  for (const auto& [name, operation] : everyOperation(storedID)) {
    SCOPED_TRACE(name);
    expectRefusal([&] { operation(store); }, sentence);
  }
}

class ActivityStoreTest : public ::testing::Test {
 protected:
  fs::path segmentsFolder() const { return root / "segments"; }
  fs::path fileOf(const ActivitySegment& segment) const { return segmentsFolder() / fileNameOf(segment.id); }

  // Writes a segment the way an earlier save would have, without the store.
  void plant(const ActivitySegment& segment, const fs::path& path) const {
    testing::writeFixtureFile(path, TessarynJSON::encode(segment));
  }
  void plant(const ActivitySegment& segment) const { plant(segment, fileOf(segment)); }

  ActivitySegment storedAt(const fs::path& path) const {
    return TessarynJSON::decode<ActivitySegment>(testing::readFixtureFile(path));
  }

  testing::TemporaryFolder temporary{"activity-store"};
  const fs::path base = fs::canonical(temporary.path());
  const fs::path root = base / "activity";
  const ActivityStore store{root, roomyBudget};
};

// --- A new store ---

TEST_F(ActivityStoreTest, HoldsNothingUntilTheFirstSaveCreatesPrivateFolders) {
  const ActivityStore nested(base / "missing" / "activity", roomyBudget);
  EXPECT_EQ(nested.loadPreferences(), ActivityPreferences{});
  EXPECT_TRUE(nested.segmentFiles().empty());
  EXPECT_EQ(nested.totalBytes(), 0);
  EXPECT_TRUE(nested.page(0, 10).empty());
  nested.prune(now);
  EXPECT_FALSE(fs::exists(base / "missing"));

  const mode_t previousMask = ::umask(0);
  const auto segment = segmentEndedAgo(60);
  nested.saveSegment(segment);
  ::umask(previousMask);

  for (const auto& folder : {base / "missing", nested.root(), nested.root() / "segments"}) {
    EXPECT_EQ(modeOf(folder), 0700u) << folder;
  }
  const auto file = nested.root() / "segments" / fileNameOf(segment.id);
  EXPECT_EQ(modeOf(file), 0600u);
  EXPECT_EQ(nested.loadSegment(segment.id), segment);
  EXPECT_EQ(nested.segmentFiles(), std::vector{file});
  EXPECT_EQ(nested.totalBytes(), static_cast<std::int64_t>(fs::file_size(file)));
}

TEST_F(ActivityStoreTest, KeepsPreferencesAndRefusesOnesTooLargeToReadBack) {
  ActivityPreferences preferences;
  preferences.allowedAppIDs = {"com.example.editor"};
  preferences.captureOCR = true;
  store.savePreferences(preferences);
  EXPECT_EQ(modeOf(root / "preferences.json"), 0600u);
  EXPECT_EQ(store.loadPreferences(), preferences);

  const auto saved = testing::readFixtureFile(root / "preferences.json");
  ActivityPreferences huge = preferences;
  huge.allowedAppIDs.assign(2000, std::string(64, 'a'));
  expectRefusal([&] { store.savePreferences(huge); }, "Activity record is too large.");
  EXPECT_EQ(testing::readFixtureFile(root / "preferences.json"), saved);

  testing::writeFixtureFile(root / "preferences.json", std::string(131073, ' '));
  expectRefusal([&] { store.loadPreferences(); }, "Activity record is too large.");
}

// --- Paths that lead elsewhere ---

TEST_F(ActivityStoreTest, RefusesRootsThatAreRelativeOrClimb) {
  const auto stored = segmentEndedAgo(40 * day);
  const auto outside = base / "outside";
  testing::writeFixtureFile(outside / "preferences.json", "{}");
  plant(stored, outside / "segments" / fileNameOf(stored.id));
  const auto before = snapshotOf(base);

  for (const auto& path : {fs::path("activity"), base / "activity" / ".." / "outside"}) {
    SCOPED_TRACE(path);
    expectEveryOperationRefused(ActivityStore(path, roomyBudget), stored.id,
                                "Activity needs an absolute local folder.");
  }
  EXPECT_EQ(snapshotOf(base), before);
}

TEST_F(ActivityStoreTest, RefusesARootReachedThroughALinkedFolder) {
  const auto stored = segmentEndedAgo(40 * day);
  const auto outside = base / "outside";
  testing::writeFixtureFile(outside / "preferences.json", "{}");
  plant(stored, outside / "segments" / fileNameOf(stored.id));
  plant(stored, outside / "nested" / "activity" / "segments" / fileNameOf(stored.id));
  fs::create_directory_symlink(outside, base / "link");
  const auto before = snapshotOf(outside);

  for (const auto& path : {base / "link", base / "link" / "nested" / "activity", base / "link" / "empty"}) {
    SCOPED_TRACE(path);
    expectEveryOperationRefused(ActivityStore(path, roomyBudget), stored.id,
                                "Activity paths must not contain symbolic links.");
  }
  EXPECT_EQ(snapshotOf(outside), before);
}

TEST_F(ActivityStoreTest, RefusesLinkedAndHardLinkedFilesAndTouchesNothingOutside) {
  const auto outside = base / "outside";
  const auto victim = segmentEndedAgo(40 * day, "Outside text that must stay.");
  plant(victim, outside / "victim.json");
  testing::writeFixtureFile(outside / "preferences.json", "{}");
  const auto before = snapshotOf(outside);

  struct Case {
    std::string name;
    std::function<void(const fs::path& from, const fs::path& to)> link;
    std::string sentence;
  };
  const Case cases[] = {
      {"symbolic link", [](const fs::path& from, const fs::path& to) { fs::create_symlink(to, from); },
       "Activity paths must not contain symbolic links."},
      {"hard link", [](const fs::path& from, const fs::path& to) { fs::create_hard_link(to, from); },
       "Activity files must not share hard links."},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    fs::remove_all(root);
    fs::create_directories(segmentsFolder());
    const auto expired = segmentEndedAgo(40 * day);
    plant(expired);
    test.link(fileOf(victim), outside / "victim.json");
    test.link(root / "preferences.json", outside / "preferences.json");

    expectEveryOperationRefused(store, victim.id, test.sentence);
    // The retention pass still handles the store's own segment, then reports the link.
    EXPECT_FALSE(fs::exists(fileOf(expired)));
    EXPECT_EQ(snapshotOf(outside), before);
  }
}

// --- Limits ---

// A segment whose encoded form is exactly `bytes` long.
ActivitySegment segmentEncodedTo(std::size_t bytes) {
  std::vector<ActivityObservation> observations;
  const auto encodedSize = [&] { return TessarynJSON::encode(ActivitySegment::make(Uuid(), observations)).size(); };
  while (encodedSize() < bytes) {
    observations.push_back(ActivityObservation::make(Uuid::random(), now - 60, "com.example.editor", "Editor", "Plan",
                                                     std::string(2000, 'x')));
  }
  auto& last = observations.back().text;
  last.resize(last.size() - (encodedSize() - bytes));
  auto segment = ActivitySegment::make(Uuid::random(), observations);
  EXPECT_EQ(TessarynJSON::encode(segment).size(), bytes);
  return segment;
}

TEST_F(ActivityStoreTest, StoresRecordsUpToTheirEncodedLimit) {
  const auto largest = segmentEncodedTo(131072);
  store.saveSegment(largest);
  EXPECT_EQ(fs::file_size(fileOf(largest)), 131072u);
  EXPECT_EQ(store.loadSegment(largest.id), largest);

  try {
    store.saveSegment(segmentEncodedTo(131073));
    ADD_FAILURE() << "saved";
  } catch (const ActivityRecordValidationError& error) {
    EXPECT_EQ(error, ActivityRecordValidationError::limitExceeded("encoded record bytes", 131073, 131072));
  }
  EXPECT_EQ(store.segmentFiles().size(), 1u);
}

TEST_F(ActivityStoreTest, KeepsTheSegmentFilesWithinTheBudget) {
  const auto first = segmentEndedAgo(60, "first");
  const auto second = segmentEndedAgo(60, "second");
  const auto size = [](const ActivitySegment& segment) {
    return static_cast<std::int64_t>(TessarynJSON::encode(segment).size());
  };
  const ActivityStore budgeted(root, size(first) + size(second));
  budgeted.saveSegment(first);
  budgeted.saveSegment(second);
  EXPECT_EQ(budgeted.totalBytes(), budgeted.maximumBytes());

  const auto stored = testing::readFixtureFile(fileOf(first));
  auto grown = first;
  grown.observations[0].text = "first!";
  const std::string full = "Activity storage is full. Capture stopped; existing history was preserved.";
  expectRefusal([&] { budgeted.saveSegment(grown); }, full);
  expectRefusal([&] { budgeted.saveSegment(segmentEndedAgo(60, "")); }, full);
  EXPECT_EQ(testing::readFixtureFile(fileOf(first)), stored);

  auto shrunk = first;
  shrunk.observations[0].text = "firs";
  budgeted.saveSegment(shrunk);
  EXPECT_EQ(budgeted.loadSegment(first.id), shrunk);
}

TEST_F(ActivityStoreTest, StopsTakingNewSegmentsAtThreeThousandEntriesOfAnyKind) {
  const auto stored = segmentEndedAgo(40 * day);
  plant(stored);
  for (int index = 1; index < 3000; ++index) {
    testing::writeFixtureFile(segmentsFolder() / ("note-" + std::to_string(index) + ".txt"), "");
  }
  expectRefusal([&] { store.saveSegment(segmentEndedAgo(60)); }, "Activity record limit reached. Capture stopped.");
  store.saveSegment(stored);
  EXPECT_EQ(store.segmentFiles().size(), 1u);

  testing::writeFixtureFile(segmentsFolder() / "note-3000.txt", "");
  expectRefusal([&] { store.page(0, 10); }, "Activity record limit reached.");
  expectRefusal([&] { store.totalBytes(); }, "Activity record limit reached.");
  // Retention still runs, so a crowded store can shed its old segments.
  store.prune(now);
  EXPECT_FALSE(fs::exists(fileOf(stored)));
}

// --- Listing and paging ---

TEST_F(ActivityStoreTest, ListsFilesNamedByAUuidInEitherCase) {
  const auto upper = segmentEndedAgo(60);
  const auto lower = segmentEndedAgo(60);
  plant(upper);
  plant(lower, segmentsFolder() / (lower.id.lowercaseText() + ".json"));
  for (const auto& stray : {upper.id.text() + ".JSON", upper.id.text() + ".json.tmp", std::string("notes.json"),
                            "." + upper.id.text() + ".json"}) {
    testing::writeFixtureFile(segmentsFolder() / stray, "not a segment");
  }
  fs::create_directory(segmentsFolder() / "folder");

  auto files = store.segmentFiles();
  std::sort(files.begin(), files.end());
  auto expected = std::vector{fileOf(upper), segmentsFolder() / (lower.id.lowercaseText() + ".json")};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(files, expected);
  EXPECT_EQ(store.page(0, 10).size(), 2u);
}

TEST_F(ActivityStoreTest, PagesNewestFirstWithinClampedBounds) {
  std::vector<ActivitySegment> byAge;
  for (int minutes = 1; minutes <= 55; ++minutes) byAge.push_back(segmentEndedAgo(minutes * 60.0));
  for (const auto& segment : byAge) plant(segment);
  // Two segments that start together, planted in the reverse of their name order.
  auto later = segmentEndedAgo(0);
  later.id = uuidOf("FFFFFFFF-0000-4000-8000-000000000000");
  auto earlier = later;
  earlier.id = uuidOf("00000000-0000-4000-8000-000000000000");
  plant(later);
  plant(earlier);

  EXPECT_EQ(store.page(0, 3), (std::vector{earlier, later, byAge[0]}));
  EXPECT_EQ(store.page(-5, 0), std::vector{earlier});
  EXPECT_EQ(store.page(0, 500).size(), 50u);
  EXPECT_EQ(store.page(10, 2), (std::vector{byAge[8], byAge[9]}));
  EXPECT_EQ(store.page(56, 50), std::vector{byAge[54]});
  EXPECT_TRUE(store.page(57, 10).empty());

  testing::writeFixtureFile(segmentsFolder() / fileNameOf(Uuid::random()), "{");
  EXPECT_THROW(store.page(0, 1), json::DecodingError);
}

// --- Saving and loading under an existing spelling ---

TEST_F(ActivityStoreTest, LoadsAndReplacesASegmentUnderTheNameItIsStoredAs) {
  const auto segment = segmentEndedAgo(60);
  const auto lowerFile = segmentsFolder() / (segment.id.lowercaseText() + ".json");
  plant(segment, lowerFile);
  EXPECT_EQ(store.loadSegment(segment.id), segment);

  auto edited = segment;
  edited.isComplete = true;
  store.saveSegment(edited);
  EXPECT_EQ(storedAt(lowerFile), edited);
  EXPECT_EQ(store.segmentFiles(), std::vector{lowerFile});

  EXPECT_THROW(store.loadSegment(Uuid::random()), fs::filesystem_error);
}

// --- Retention ---

TEST_F(ActivityStoreTest, PrunesEveryAgeAndRewritesOnlyWhatChanged) {
  const auto fresh = segmentEndedAgo(60);
  const auto dayOld = segmentEndedAgo(day + 1);
  const auto monthOld = segmentEndedAgo(30 * day + 1);
  const auto lowerDayOld = segmentEndedAgo(2 * day);
  const auto lowerFile = segmentsFolder() / (lowerDayOld.id.lowercaseText() + ".json");
  for (const auto& segment : {fresh, dayOld, monthOld}) plant(segment);
  plant(lowerDayOld, lowerFile);
  const auto corrupt = segmentsFolder() / fileNameOf(uuidOf("00000000-0000-4000-8000-000000000000"));
  testing::writeFixtureFile(corrupt, "{\"id\": 1}");
  const auto freshInode = inodeOf(fileOf(fresh));

  // The broken file comes first in name order; every other file is handled before it is reported.
  EXPECT_THROW(store.prune(now), json::DecodingError);

  EXPECT_EQ(inodeOf(fileOf(fresh)), freshInode);
  EXPECT_EQ(storedAt(fileOf(fresh)), fresh);
  EXPECT_FALSE(fs::exists(fileOf(monthOld)));
  for (const auto& [path, segment] : {std::pair{fileOf(dayOld), dayOld}, std::pair{lowerFile, lowerDayOld}}) {
    SCOPED_TRACE(path);
    auto slimmed = storedAt(path);
    EXPECT_TRUE(slimmed.rawExpired);
    EXPECT_EQ(slimmed.observations[0].text, "");
    EXPECT_EQ(slimmed.observations[0].appName, segment.observations[0].appName);
    EXPECT_EQ(modeOf(path), 0600u);
  }
  EXPECT_FALSE(fs::exists(fileOf(lowerDayOld)));
  EXPECT_TRUE(fs::exists(corrupt));

  const auto slimmedInode = inodeOf(fileOf(dayOld));
  fs::remove(corrupt);
  store.prune(now);
  EXPECT_EQ(inodeOf(fileOf(dayOld)), slimmedInode);
}

}  // namespace
}  // namespace tessaryn
