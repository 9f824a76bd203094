#include "tessaryn/library/setup/setup_app_message.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/os/bounded_read.hpp"
#include "tessaryn/foundation/os/exclusive_create.hpp"
#include "tessaryn/foundation/os/file_error.hpp"
#include "tessaryn/foundation/os/private_folders.hpp"
#include "tessaryn/foundation/os/temporary_folders.hpp"

namespace tessaryn::SetupAppMessage {
namespace {

constexpr std::string_view folderPurpose = "setup";
constexpr mode_t groupAndOtherBits = 077;

[[noreturn]] void refuseAsNotPrivate() {
  throw TessarynError::configuration("The setup request file is not private to this user.");
}

[[noreturn]] void refuseSizeOfRead() {
  throw TessarynError::configuration("The request or response is empty or exceeds its size limit.");
}

bool hasSizeOfExchange(std::string_view bytes) { return !bytes.empty() && bytes.size() <= maximumFileSize; }

bool isOfType(mode_t mode, ItemType type) { return type == ItemType::directory ? S_ISDIR(mode) : S_ISREG(mode); }

std::string readBoundedFile(const std::filesystem::path& file) {
  try {
    return readRegularFile(file, maximumFileSize, LinkPolicy::refuse);
  } catch (const FileReadRefused& refusal) {
    if (refusal.reason() == FileReadRefused::Reason::tooLarge) refuseSizeOfRead();
    // The file was replaced by a link or another kind of file after it was checked.
    refuseAsNotPrivate();
  }
}

std::string readFile(const Uuid& id, std::string_view name, const Environment& environment) {
  const auto folder = directory(id, environment);
  const auto file = folder / name;
  checkPrivate(folder, ItemType::directory);
  // The folder is this user's alone, so nobody else can swap the file between this check and the read.
  checkPrivate(file, ItemType::regularFile);
  auto bytes = readBoundedFile(file);
  if (bytes.empty()) refuseSizeOfRead();
  return bytes;
}

}  // namespace

std::string requestNotificationName(std::string_view bundleIdentifierPrefix) {
  return std::string(bundleIdentifierPrefix) + ".tessaryn.setup.v1.request";
}

std::string replyNotificationName(std::string_view bundleIdentifierPrefix) {
  return std::string(bundleIdentifierPrefix) + ".tessaryn.setup.v1.reply";
}

std::filesystem::path directory(const Uuid& id, const Environment& environment) {
  return privateTemporaryDirectory(environment) / temporaryFolderName(folderPurpose, id);
}

void writeRequest(std::string_view bytes, const Uuid& id, const Environment& environment) {
  if (!hasSizeOfExchange(bytes)) refuseSizeOfRead();
  const auto folder = directory(id, environment);
  createPrivateFolder(folder);
  writeNewFile(folder / requestFileName, bytes, NewFileOptions{0600, true});
}

std::string readRequest(const Uuid& id, const Environment& environment) {
  return readFile(id, requestFileName, environment);
}

std::string readResult(const Uuid& id, const Environment& environment) {
  return readFile(id, resultFileName, environment);
}

void writeRecordingOperationsResult(std::string_view bytes, const Uuid& id, const Environment& environment) {
  const auto folder = directory(id, environment);
  checkPrivate(folder, ItemType::directory);
  if (!hasSizeOfExchange(bytes)) {
    throw TessarynError::configuration("The recording operations result exceeds its size limit.");
  }
  // Created exclusively and with its final mode: an answer is never replaced, and never readable by
  // others for even a moment.
  writeNewFile(folder / resultFileName, bytes, NewFileOptions{0600, true});
}

void checkPrivate(const std::filesystem::path& item, ItemType type) {
  struct stat status{};
  if (::lstat(item.c_str(), &status) != 0) throwFileError("lstat", item);
  if (!isOfType(status.st_mode, type)) refuseAsNotPrivate();
  if (status.st_uid != ::getuid()) refuseAsNotPrivate();
  if ((status.st_mode & groupAndOtherBits) != 0) refuseAsNotPrivate();
}

}  // namespace tessaryn::SetupAppMessage
