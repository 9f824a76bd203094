#include "tessaryn/library/setup/setup_app_message.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include "support/error_message.hpp"
#include "support/temporary_folder.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/os/exclusive_create.hpp"
#include "tessaryn/foundation/os/private_folders.hpp"

namespace tessaryn {
namespace {

using testing::readFixtureFile;
using testing::TemporaryFolder;

constexpr const char* notPrivate = "The setup request file is not private to this user.";
constexpr const char* badSize = "The request or response is empty or exceeds its size limit.";

// An exchange in a private temporary folder of its own, named by XDG_RUNTIME_DIR.
class SetupAppMessageTest : public ::testing::Test {
 protected:
  TemporaryFolder temporary;
  Environment environment = Environment::fromVariables(
      {{"HOME", temporary.path().string()}, {"XDG_RUNTIME_DIR", (temporary / "runtime").string()}});
  Uuid id = Uuid::random();

  void SetUp() override { createPrivateFolder(temporary / "runtime"); }
  std::filesystem::path folder() const { return SetupAppMessage::directory(id, environment); }
  std::filesystem::path request() const { return folder() / "plan.json"; }
  void writeRequest(const std::string& bytes) const { SetupAppMessage::writeRequest(bytes, id, environment); }
  std::string readRequest() const { return SetupAppMessage::readRequest(id, environment); }
};

std::string refusalOf(const std::function<void()>& action) { return testing::errorMessageOf(action); }

mode_t modeOf(const std::filesystem::path& path) {
  struct stat status{};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0);
  return status.st_mode & 07777;
}

TEST(SetupAppMessageNames, AreFixed) {
  EXPECT_EQ(SetupAppMessage::requestNotificationName("com.example"), "com.example.tessaryn.setup.v1.request");
  EXPECT_EQ(SetupAppMessage::replyNotificationName("com.example"), "com.example.tessaryn.setup.v1.reply");
  EXPECT_EQ(SetupAppMessage::setupProtocolVersionKey, "TessarynSetupProtocolVersion");
  EXPECT_EQ(SetupAppMessage::recordingOperationsProtocolVersionKey, "TessarynRecordingOperationsProtocolVersion");
  EXPECT_EQ(SetupAppMessage::recordingOperationsKind, "recordingOperations");
}

TEST_F(SetupAppMessageTest, TheFolderIsNamedByTheIdentifierInUpperCase) {
  const auto name = folder().filename().string();
  EXPECT_EQ(folder().parent_path(), temporary / "runtime");
  EXPECT_EQ(name, "tessaryn-setup-" + id.text());
  EXPECT_EQ(name.size(), std::string("tessaryn-setup-").size() + 36);
  EXPECT_EQ(name.find_first_of("abcdef", 15), std::string::npos);
}

TEST_F(SetupAppMessageTest, AnExchangeCarriesARequestAndOneAnswerPrivately) {
  writeRequest(R"({"kind":"recordingOperations"})");
  EXPECT_EQ(modeOf(folder()), 0700);
  EXPECT_EQ(modeOf(request()), 0600);
  EXPECT_EQ(readRequest(), R"({"kind":"recordingOperations"})");

  SetupAppMessage::writeRecordingOperationsResult("{\"ok\":true}", id, environment);
  EXPECT_EQ(modeOf(folder() / "result.json"), 0600);
  EXPECT_EQ(SetupAppMessage::readResult(id, environment), "{\"ok\":true}");

  try {
    SetupAppMessage::writeRecordingOperationsResult("{\"ok\":false}", id, environment);
    ADD_FAILURE() << "A second answer was written.";
  } catch (const std::filesystem::filesystem_error& error) {
    EXPECT_EQ(error.code(), std::errc::file_exists);
  }
  EXPECT_EQ(SetupAppMessage::readResult(id, environment), "{\"ok\":true}");
}

TEST_F(SetupAppMessageTest, FilesAreReadOnlyWithinTheSizeLimit) {
  createPrivateFolder(folder());
  writeNewFile(request(), std::string(SetupAppMessage::maximumFileSize, 'x'));
  EXPECT_EQ(readRequest().size(), SetupAppMessage::maximumFileSize);

  std::filesystem::remove(request());
  writeNewFile(request(), std::string(SetupAppMessage::maximumFileSize + 1, 'x'));
  EXPECT_EQ(refusalOf([&] { readRequest(); }), badSize);
  std::filesystem::remove(request());
  writeNewFile(request(), "");
  EXPECT_EQ(refusalOf([&] { readRequest(); }), badSize);

  const auto oversized = "The recording operations result exceeds its size limit.";
  EXPECT_EQ(refusalOf([&] { SetupAppMessage::writeRecordingOperationsResult("", id, environment); }), oversized);
  EXPECT_EQ(
      refusalOf([&] { SetupAppMessage::writeRecordingOperationsResult(std::string(24577, 'x'), id, environment); }),
      oversized);
  EXPECT_FALSE(std::filesystem::exists(folder() / "result.json"));
  EXPECT_EQ(refusalOf([&] { SetupAppMessage::writeRequest("", Uuid::random(), environment); }), badSize);
}

TEST_F(SetupAppMessageTest, AnythingNotPrivateToThisUserIsRefused) {
  const auto outsider = temporary / "outsider.json";
  writeNewFile(outsider, "{}");
  const struct {
    const char* name;
    std::function<void(const std::filesystem::path& folder, const std::filesystem::path& file)> spoil;
  } cases[] = {
      {"readable by the group",
       [](auto&, auto& file) { std::filesystem::permissions(file, std::filesystem::perms(0640)); }},
      {"open folder", [](auto& folder, auto&) { std::filesystem::permissions(folder, std::filesystem::perms(0755)); }},
      {"link to a private file",
       [&](auto&, auto& file) {
         std::filesystem::remove(file);
         std::filesystem::create_symlink(outsider, file);
       }},
      {"owned by another user", [](auto&, auto& file) { ASSERT_EQ(::lchown(file.c_str(), 4242, 4242), 0); }},
      {"folder of another user", [](auto& folder, auto&) { ASSERT_EQ(::lchown(folder.c_str(), 4242, 4242), 0); }},
      {"folder is a directory of files",
       [](auto&, auto& file) {
         std::filesystem::remove(file);
         std::filesystem::create_directory(file);
       }},
  };
  for (const auto& test : cases) {
    id = Uuid::random();
    writeRequest("{}");
    test.spoil(folder(), request());
    EXPECT_EQ(refusalOf([&] { readRequest(); }), notPrivate) << test.name;
  }

  id = Uuid::random();
  createPrivateFolder(folder());
  std::filesystem::permissions(folder(), std::filesystem::perms(0750));
  EXPECT_EQ(refusalOf([&] { SetupAppMessage::writeRecordingOperationsResult("{}", id, environment); }), notPrivate);
  EXPECT_FALSE(std::filesystem::exists(folder() / "result.json"));
}

TEST_F(SetupAppMessageTest, AMissingFileIsTheFileSystemsOwnError) {
  createPrivateFolder(folder());
  try {
    readRequest();
    ADD_FAILURE() << "A missing request was read.";
  } catch (const std::filesystem::filesystem_error& error) {
    EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
  }
  id = Uuid::random();
  EXPECT_THROW(SetupAppMessage::writeRecordingOperationsResult("{}", id, environment),
               std::filesystem::filesystem_error);
  EXPECT_FALSE(std::filesystem::exists(folder()));
}

}  // namespace
}  // namespace tessaryn
