#include "tessaryn/library/maintenance/compression/canonical_compression.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "cleanup_fixture.hpp"
#include "support/disk/failing_disk.hpp"
#include "support/temporary_folder.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/json/tessaryn_json.hpp"
#include "tessaryn/foundation/os/child_process.hpp"
#include "tessaryn/foundation/os/file_lock.hpp"
#include "tessaryn/library/maintenance/maintenance_claim.hpp"

namespace tessaryn {
namespace {

namespace fs = std::filesystem;
using testing::readFixtureFile;
using testing::refusalOf;
using testing::writeFixtureFile;

constexpr const char* chatA = "0F9D6E36-1C1A-4C55-9F6B-7D7A4A0C5B11.json";
constexpr const char* chatB = "8A3C2B1D-5E4F-4A6B-8C7D-9E0F1A2B3C4D.json";
constexpr const char* chatC = "11111111-2222-4333-8444-555555555555.json";

// A file system that compresses every copy into half its blocks, or into none when told not to.
class HalvingCompression final : public TransparentCompression {
 public:
  bool compresses = true;
  std::function<void(const fs::path& copy)> meddle;  ///< What goes wrong with a copy once written.

  void writeCompressedCopy(const fs::path& source, const fs::path& copy, const std::stop_token&) const override {
    fs::copy_file(source, copy);
    struct stat status{};
    ::lstat(source.c_str(), &status);
    const struct timespec times[2] = {status.st_atim, status.st_mtim};
    ::utimensat(AT_FDCWD, copy.c_str(), times, AT_SYMLINK_NOFOLLOW);
    ::chmod(copy.c_str(), status.st_mode & 07777);
    if (meddle) meddle(copy);
    struct stat written{};
    ::lstat(copy.c_str(), &written);
    if (compresses) extents_[written.st_ino] = written.st_blocks / 2;
  }
  std::int64_t compressedExtents(const fs::path& file) const override {
    struct stat status{};
    if (::lstat(file.c_str(), &status) != 0) return 0;
    const auto found = extents_.find(status.st_ino);
    return found == extents_.end() ? 0 : found->second;
  }

 private:
  mutable std::map<ino_t, std::int64_t> extents_;
};

struct Store {
  testing::TemporaryFolder folder{"compression"};
  fs::path root = fs::weakly_canonical(folder.path());
  HalvingCompression compression;
  FixedVolumeSpace space{std::uint64_t{100} << 30};
  CanonicalCompressionOptions options{&compression, &space};

  Store() {
    writeFixtureFile(root / "transcripts" / chatA, std::string(40000, 'a'));
    writeFixtureFile(root / "transcripts" / chatB, std::string(20000, 'b'));
    writeFixtureFile(root / "transcripts" / chatC, std::string(1000, 'c'));
    writeFixtureFile(root / "transcripts/not-a-chat.json", std::string(40000, 'x'));
  }
  CanonicalCompressionResult run(std::int64_t maximum = 100) {
    return compressCanonicalTranscripts(root, maximum, {}, options);
  }
};

TEST(CanonicalCompression, ReplacesEligibleFilesByVerifiedCopiesOnce) {
  Store store;
  const auto result = store.run();
  EXPECT_EQ(result.considered, 3);
  EXPECT_EQ(result.attempted, 2);
  EXPECT_EQ(result.compressed, 2);
  EXPECT_EQ(result.skipped, 1);
  EXPECT_GT(result.reclaimedBytes, 0);
  EXPECT_TRUE(result.errors.empty()) << result.errors.front();
  EXPECT_EQ(readFixtureFile(store.root / "transcripts" / chatA), std::string(40000, 'a'));
  EXPECT_FALSE(fs::exists(store.root / "storage-cleanup.lock"));

  std::string journal;
  for (const auto& entry : fs::directory_iterator(store.root / "canonical-compression")) {
    if (entry.path().extension() == ".jsonl") journal = readFixtureFile(entry.path());
  }
  EXPECT_EQ(std::ranges::count(journal, '\n'), 5);
  EXPECT_NE(journal.find("\"state\":\"verified\""), std::string::npos);
  const fs::path state = store.root / "canonical-compression/state.json";
  const std::string compact = readFixtureFile(state);
  EXPECT_TRUE(compact.starts_with(R"({"checked":{")")) << compact;
  EXPECT_EQ(compact.find_first_of(" \n"), std::string::npos) << compact;

  const auto again = store.run();
  EXPECT_EQ(again.attempted, 0);
  EXPECT_EQ(again.skipped, 3);

  // A checkpoint that an earlier version wrote pretty-printed is still read.
  writeFixtureFile(state, TessarynJSON::encode(json::parse(compact)));
  ASSERT_NE(readFixtureFile(state).find('\n'), std::string::npos);
  EXPECT_EQ(store.run().attempted, 0);
}

// A killed pass leaves its compressed copy, a whole transcript under a hidden name, and may leave a
// checkpoint half written. The next pass removes exactly those; a user's file, a link or a folder of
// a name that is not exactly theirs stays as it was.
TEST(CanonicalCompression, RemovesWhatAKilledPassLeftAndNothingElse) {
  Store store;
  const std::string copy = ".canonical-compress-5D3C1E2A-7B4F-4C6D-8E9F-0A1B2C3D4E5F";
  const std::string checkpointTemporary = ".state.json.9b8a7c6d-5e4f-4a3b-8c2d-1e0f9a8b7c6d.tmp";
  writeFixtureFile(store.root / "transcripts" / copy, std::string(40000, 'a'));
  writeFixtureFile(store.root / "canonical-compression" / checkpointTemporary, R"({"checked":{)");

  const char* const keptFiles[] = {
      "transcripts/.canonical-compress-5d3c1e2a-7b4f-4c6d-8e9f-0a1b2c3d4e5f",
      "transcripts/.canonical-compress-5D3C1E2A-7B4F-4C6D-8E9F-0A1B2C3D4E5F.json",
      "transcripts/.canonical-compress-5D3C1E2A-7B4F-4C6D-8E9F-0A1B2C3D4E5",
      "transcripts/.canonical-compress-5D3C1E2A7B4F4C6D8E9F0A1B2C3D4E5F",
      "transcripts/.canonical-compress-",
      "transcripts/canonical-compress-5D3C1E2A-7B4F-4C6D-8E9F-0A1B2C3D4E5F",
      "transcripts/.Canonical-compress-5D3C1E2A-7B4F-4C6D-8E9F-0A1B2C3D4E5F",
      ".canonical-compress-5D3C1E2A-7B4F-4C6D-8E9F-0A1B2C3D4E5F",
      "elsewhere/.canonical-compress-5D3C1E2A-7B4F-4C6D-8E9F-0A1B2C3D4E5F",
      "canonical-compression/.notes.json.9b8a7c6d-5e4f-4a3b-8c2d-1e0f9a8b7c6d.tmp",
      "canonical-compression/.state.json.9B8A7C6D-5E4F-4A3B-8C2D-1E0F9A8B7C6D.tmp",
      "outside/target.txt",
  };
  for (const char* file : keptFiles) writeFixtureFile(store.root / file, std::string("mine: ") + file);
  const fs::path link = store.root / "transcripts/.canonical-compress-6E4D2F3B-8C5A-4D7E-9FA0-1B2C3D4E5F60";
  fs::create_symlink(store.root / "outside/target.txt", link);
  const fs::path folder = store.root / "transcripts/.canonical-compress-7F5E3A4C-9D6B-4E8F-A0B1-2C3D4E5F6071";
  writeFixtureFile(folder / "inside.txt", "mine");

  const auto result = store.run();
  EXPECT_EQ(result.compressed, 2);
  EXPECT_TRUE(result.errors.empty()) << result.errors.front();
  EXPECT_FALSE(fs::exists(fs::symlink_status(store.root / "transcripts" / copy)));
  EXPECT_FALSE(fs::exists(fs::symlink_status(store.root / "canonical-compression" / checkpointTemporary)));
  for (const char* file : keptFiles) EXPECT_EQ(readFixtureFile(store.root / file), std::string("mine: ") + file);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(readFixtureFile(folder / "inside.txt"), "mine");

  // A link in the place of the pass's own folder is not followed: the pass refuses, and the file of a
  // temporary's name where it points stays.
  Store linked;
  writeFixtureFile(linked.root / "outside" / checkpointTemporary, "mine");
  fs::create_directory_symlink(linked.root / "outside", linked.root / "canonical-compression");
  EXPECT_EQ(refusalOf([&] { linked.run(); }), "Compression does not follow redirected directories.");
  EXPECT_EQ(readFixtureFile(linked.root / "outside" / checkpointTemporary), "mine");
}

TEST(CanonicalCompression, AClaimTheDiskCannotCreateIsNotCalledAnotherRun) {
  const int folders = [] {
    Store store;
    testing::FailingDisk disk(store.root);
    return disk.count([&] { store.run(); })[testing::DiskCall::makeFolder];
  }();
  ASSERT_GE(folders, 1);
  for (int ordinal = 1; ordinal <= folders; ++ordinal) {
    Store store;
    testing::FailingDisk disk(store.root);
    disk.arm({.call = testing::DiskCall::makeFolder, .ordinal = ordinal, .error = ENOSPC});
    try {
      store.run();
    } catch (const TessarynError& error) {
      EXPECT_NE(error.message(), "Storage maintenance is active. Retry when idle.") << ordinal;
    } catch (const fs::filesystem_error& error) {
      EXPECT_EQ(error.code().value(), ENOSPC) << ordinal;
    }
    EXPECT_TRUE(disk.hasFailed()) << ordinal;
  }
}

// A copy that is not the original's twin, in its bytes or its mode, never takes its place.
TEST(CanonicalCompression, KeepsTheOriginalWhenTheCopyDiffers) {
  const auto changedBytes = [](const fs::path& copy) {
    struct stat before{};
    ::lstat(copy.c_str(), &before);
    std::fstream(copy, std::ios::binary | std::ios::in | std::ios::out) << 'z';
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ::utimensat(AT_FDCWD, copy.c_str(), times, AT_SYMLINK_NOFOLLOW);
  };
  const auto changedMode = [](const fs::path& copy) { ::chmod(copy.c_str(), 0604); };
  for (const auto& meddle : {std::function<void(const fs::path&)>(changedBytes), std::function(changedMode)}) {
    Store store;
    store.compression.meddle = meddle;
    const auto result = store.run();
    EXPECT_EQ(result.compressed, 0);
    ASSERT_EQ(result.errors.size(), 1U);
    EXPECT_NE(result.errors[0].find("Canonical compression verification failed. The original was kept."),
              std::string::npos)
        << result.errors[0];
    EXPECT_EQ(readFixtureFile(store.root / "transcripts" / chatA), std::string(40000, 'a'));
    EXPECT_EQ(readFixtureFile(store.root / "transcripts" / chatB), std::string(20000, 'b'));
    for (const auto& entry : fs::directory_iterator(store.root / "transcripts"))
      EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
  }
}

TEST(CanonicalCompression, RemembersAFileThatWouldNotShrink) {
  Store store;
  store.compression.compresses = false;
  const auto first = store.run();
  EXPECT_EQ(first.attempted, 2);
  EXPECT_EQ(first.compressed, 0);
  EXPECT_EQ(first.skipped, 3);
  EXPECT_EQ(store.run().attempted, 0) << "unchanged files are not tried twice";
  const fs::path touched = store.root / "transcripts" / chatB;
  fs::last_write_time(touched, fs::last_write_time(touched) + std::chrono::seconds(5));
  EXPECT_EQ(store.run().attempted, 1);
  EXPECT_EQ(store.run(0).attempted, 0);
}

TEST(CanonicalCompression, RefusesBesideOtherWorkAndStopsForAWriter) {
  Store store;
  {
    const auto other = claimStorageMaintenance(store.root, "other");
    ASSERT_TRUE(other);
    EXPECT_EQ(refusalOf([&] { store.run(); }), "Storage maintenance is active. Retry when idle.");
  }

  writeFixtureFile(store.root / "search/index.lock", "");
  EXPECT_EQ(refusalOf([&] { store.run(); }), "Indexing is active. Retry when idle.");
  fs::remove(store.root / "search/index.lock");

  writeFixtureFile(store.root / "sessions/.hidden", "");
  EXPECT_EQ(refusalOf([&] { store.run(); }), "Compression does not follow redirected directories.");
  fs::remove(store.root / "sessions/.hidden");
  writeFixtureFile(store.root / "sessions/now/capture-owner.json", "{\"pid\":" + std::to_string(::getpid()) + "}");
  EXPECT_EQ(refusalOf([&] { store.run(); }), "A recording is active. Retry when idle.");
  fs::remove_all(store.root / "sessions");

  // What cannot be looked for may be there: a lock, a recording, the transcripts themselves.
  const std::string recording = "{\"pid\":" + std::to_string(::getpid()) + "}";
  const struct {
    const char* unexamined;
    const char* blocker;
  } cases[] = {{"search/index.lock", "search/index.lock"},
               {"sessions", "sessions/now/capture-owner.json"},
               {"transcripts", nullptr}};
  for (const auto& [unexamined, blocker] : cases) {
    if (blocker) writeFixtureFile(store.root / blocker, recording);
    testing::FailingDisk disk(store.root);
    disk.makeUnreadable(store.root / unexamined, EIO);
    EXPECT_THROW(store.run(), fs::filesystem_error) << unexamined;
    disk.disarm();
    EXPECT_FALSE(fs::exists(store.root / "storage-cleanup.lock")) << unexamined;
    EXPECT_EQ(readFixtureFile(store.root / "transcripts" / chatA), std::string(40000, 'a')) << unexamined;
    if (blocker) fs::remove(store.root / blocker);
  }
  fs::remove_all(store.root / "sessions");

  const auto result = withFileLock(store.root, "canonical-write.lock", false, [&] { return store.run(); });
  EXPECT_EQ(result.attempted, 1);
  EXPECT_EQ(result.compressed, 0);
  ASSERT_EQ(result.errors.size(), 1U);
  EXPECT_EQ(readFixtureFile(store.root / "transcripts" / chatA), std::string(40000, 'a'));

  Store empty;
  fs::remove_all(empty.root / "transcripts");
  EXPECT_EQ(empty.run(), CanonicalCompressionResult{});
  EXPECT_FALSE(fs::exists(empty.root / "canonical-compression"));
}

// Runs `body` in a child with a private mount namespace and a btrfs volume mounted at `mountPoint`;
// the child ends with 77 when the machine refuses to make one.
int withBtrfsVolume(const fs::path& image, const fs::path& mountPoint, const std::function<bool()>& body) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) ::_exit(77);
    const auto run = [](const std::string& tool, const std::vector<std::string>& arguments) {
      ChildRunOptions options;
      options.output.keep = false;
      options.error.keep = false;
      return runChildProcess({.executable = tool,
                              .arguments = arguments,
                              .environment = {{"PATH", "/usr/sbin:/usr/bin:/sbin:/bin"}},
                              .workingFolder = "/"},
                             options, Deadline::after(60))
          .succeeded();
    };
    if (!run("/usr/sbin/mkfs.btrfs", {"-q", image.string()})) ::_exit(77);
    if (!run("/usr/bin/mount", {"-o", "loop", image.string(), mountPoint.string()})) ::_exit(77);
    ::_exit(body() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Each quiet period must have lasted its whole length; one short of it, or a blocked or manual
// setting, keeps the pass from starting on its own.
TEST(CanonicalCompression, StartsOnItsOwnOnlyAfterEveryQuietPeriod) {
  const struct {
    bool automatic;
    bool blocked;
    double first;
    double second;
    double third;
    bool due;
  } cases[] = {
      {true, false, 300, 300, 60, true},    {true, false, 1e6, 1e6, 1e6, true},   {false, false, 300, 300, 60, false},
      {true, true, 300, 300, 60, false},    {true, false, 299.9, 300, 60, false}, {true, false, 300, 299.9, 60, false},
      {true, false, 300, 300, 59.9, false}, {true, false, 60, 300, 300, false},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(isCanonicalCompressionDue(test.automatic, test.blocked, test.first, test.second, test.third), test.due)
        << test.automatic << test.blocked << " " << test.first << " " << test.second << " " << test.third;
  }
}

TEST(CanonicalCompression, CompressesForRealOnBtrfs) {
  testing::TemporaryFolder folder("btrfs");
  const fs::path image = folder / "volume.img";
  const fs::path mountPoint = folder / "volume";
  fs::create_directories(mountPoint);
  {
    std::ofstream(image, std::ios::binary).close();
  }
  fs::resize_file(image, std::uintmax_t{256} << 20);
  const std::string text = [] {
    std::string bytes;
    while (bytes.size() < 200000) bytes += "{\"speaker\":\"Ada\",\"text\":\"the same words again\"},";
    return bytes;
  }();
  const int outcome = withBtrfsVolume(image, mountPoint, [&] {
    const fs::path store = mountPoint / "store";
    writeFixtureFile(store / "transcripts" / chatA, text);
    FixedVolumeSpace space{std::uint64_t{100} << 30};
    CanonicalCompressionOptions options;
    options.space = &space;
    const auto result = compressCanonicalTranscripts(store, 10, {}, options);
    const bool intact = readFixtureFile(store / "transcripts" / chatA) == text;
    const bool flagged = systemTransparentCompression().compressedExtents(store / "transcripts" / chatA) > 0;
    ::umount(mountPoint.c_str());
    return result.compressed == 1 && result.reclaimedBytes > 0 && intact && flagged;
  });
  if (outcome == 77) GTEST_SKIP() << "this machine does not let a test mount a btrfs volume";
  EXPECT_EQ(outcome, 0);
}

TEST(CanonicalCompression, ElsewhereAFileIsTriedAndLeftAlone) {
  testing::TemporaryFolder folder("plain");
  const fs::path store = fs::weakly_canonical(folder.path());
  writeFixtureFile(store / "transcripts" / chatA, std::string(40000, 'a'));
  FixedVolumeSpace space{std::uint64_t{100} << 30};
  CanonicalCompressionOptions options;
  options.space = &space;
  const auto before = fs::last_write_time(store / "transcripts" / chatA);
  const auto result = compressCanonicalTranscripts(store, 10, {}, options);
  EXPECT_EQ(result.attempted, 1);
  EXPECT_TRUE(result.errors.empty()) << result.errors.front();
  if (result.compressed == 0) {
    EXPECT_EQ(result.skipped, 1);
    EXPECT_EQ(fs::last_write_time(store / "transcripts" / chatA), before);
  }
  EXPECT_EQ(readFixtureFile(store / "transcripts" / chatA), std::string(40000, 'a'));
}

}  // namespace
}  // namespace tessaryn
