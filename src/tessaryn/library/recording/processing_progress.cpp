#include "tessaryn/library/recording/processing_progress.hpp"
#include "tessaryn/foundation/os/entry_lookup.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <system_error>

#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/json/value.hpp"
#include "tessaryn/foundation/os/atomic_write.hpp"
#include "tessaryn/foundation/os/bounded_read.hpp"
#include "tessaryn/foundation/os/file_error.hpp"
#include "tessaryn/foundation/os/private_folders.hpp"

namespace tessaryn {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t entryVersion = 1;
/// A checkpoint holds at most a track's passages or a transcript's fingerprints.
constexpr std::size_t maximumCheckpointBytes = std::size_t{256} * 1024 * 1024;

/// The content of one checkpoint file. The value stays untyped here: it is coded and read by the
/// caller's type.
struct Entry {
  std::int64_t version = entryVersion;
  std::string identity;  ///< Base64 of the identity bytes.
  json::Value value;
};
BOOST_DESCRIBE_STRUCT(Entry, (), (version, identity, value))

Date modificationDateOf(const struct stat& status) {
  return Date::fromSecondsSince1970(static_cast<double>(status.st_mtim.tv_sec) +
                                    static_cast<double>(status.st_mtim.tv_nsec) / 1e9);
}

}  // namespace

ProcessingProgress::AudioIdentity ProcessingProgress::AudioIdentity::of(const fs::path& file) {
  struct stat status{};
  if (::lstat(file.c_str(), &status) != 0) throwFileError("examine", file);
  if (status.st_size < 0) throw TessarynError::invalidAudio("Cannot identify audio for resumable processing.");
  return AudioIdentity{file.filename().string(), static_cast<std::uint64_t>(status.st_size), modificationDateOf(status),
                       static_cast<std::uint64_t>(status.st_ino)};
}

std::string ProcessingProgress::Identity::encoded() const { return json::encode(*this, plainEncoding()); }

ProcessingProgress::ProcessingProgress(const fs::path& sessionFolder, std::string identity)
    : directory_(sessionFolder / directoryName),
      identity_(std::move(identity)),
      identityText_(Bytes(identity_).base64Text()),
      entryHead_("{\"identity\":" + json::encode(identityText_, plainEncoding()) + ",\"value\":") {}

json::EncodingOptions ProcessingProgress::plainEncoding() {
  return json::EncodingOptions{.pretty = false, .escapesSlashes = true, .dates = json::DateForm::secondsSinceReference};
}

json::DecodingOptions ProcessingProgress::plainDecoding() {
  return json::DecodingOptions{.dates = json::DateForm::secondsSinceReference, .limits = {}};
}

fs::path ProcessingProgress::fileOf(std::string_view key) const {
  std::string name;
  for (const std::string& hex : hexByteStrings(key)) name += hex;
  return directory_ / (name + ".json");
}

std::optional<std::string> ProcessingProgress::loadValueText(std::string_view key) const {
  try {
    const std::string text = readRegularFile(fileOf(key), maximumCheckpointBytes);
    const Entry entry = json::decode<Entry>(text, plainDecoding());
    if (entry.version != entryVersion || entry.identity != identityText_) return std::nullopt;
    return json::encode(entry.value, plainEncoding());
  } catch (const std::exception&) {  // A file that cannot be read or understood is no checkpoint.
    return std::nullopt;
  }
}

void ProcessingProgress::saveValueText(const std::string& valueText, std::string_view key) const {
  // The entry as its coding writes it, keys in order, around the value's own text: the identity,
  // which embeds the whole transcript, is coded once per store rather than once per save.
  const std::string text = entryHead_ + valueText + ",\"version\":" + std::to_string(entryVersion) + "}";
  createPrivateFolders(directory_);
  writeFileAtomically(fileOf(key), text, AtomicWriteOptions{.mode = 0600, .sync = false});
}

void ProcessingProgress::removeAll() const {
  if (!entryIsPresent(directory_)) return;
  fs::remove_all(directory_);
}

std::vector<std::string> hexByteStrings(std::string_view bytes) {
  std::vector<std::string> strings;
  strings.reserve(bytes.size());
  for (const char byte : bytes) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned>(static_cast<unsigned char>(byte)));
    strings.emplace_back(digits, 2);
  }
  return strings;
}

}  // namespace tessaryn
