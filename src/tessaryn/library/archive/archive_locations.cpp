// Belongs to raw_source_archive.hpp: where a stored copy lies, whether a source is retired, revision names.

#include <sys/stat.h>

#include <cerrno>

#include "tessaryn/foundation/os/file_error.hpp"
#include "tessaryn/library/archive/archive_file.hpp"
#include "tessaryn/library/archive/raw_source_archive.hpp"

namespace tessaryn::RawSourceArchive {
namespace {

std::filesystem::path withExtension(const std::filesystem::path& source, std::string_view extension) {
  std::filesystem::path result = source;
  result += extension;
  return result;
}

struct stat linkStatus(const std::filesystem::path& path) {
  struct stat status{};
  if (::lstat(path.c_str(), &status) != 0) throwFileError("lstat", path);
  return status;
}

bool matchesType(const struct stat& status, ItemType type) {
  return type == ItemType::regularFile ? S_ISREG(status.st_mode) : S_ISDIR(status.st_mode);
}

// The suffixes of archived sources, longest first: a name is read by the first it ends with.
constexpr std::string_view framesSuffix = ".source.tparts";
constexpr std::string_view archiveSuffix = ".source.traw";
constexpr std::string_view plainSuffix = ".source";
constexpr std::string_view sourceSuffixes[] = {framesSuffix, archiveSuffix, plainSuffix};

// Whether something stands at `path` once links are followed: a link that leads nowhere is not a
// stored copy and is passed over. A lookup that fails for another reason is thrown.
bool isPresentThroughLinks(const std::filesystem::path& path) {
  struct stat status{};
  if (::stat(path.c_str(), &status) == 0) return true;
  if (errno == ENOENT || errno == ENOTDIR) return false;
  throwFileError("stat", path);
}

bool isRegularFileItself(const std::filesystem::path& path) {
  struct stat status{};
  return ::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

TessarynError archiveVerificationFailed() {
  return TessarynError::configuration(std::string(verificationFailedMessage));
}

std::filesystem::path archiveLocation(const std::filesystem::path& source) { return withExtension(source, ".traw"); }
std::filesystem::path framesLocation(const std::filesystem::path& source) { return withExtension(source, ".tparts"); }
std::filesystem::path retiredDigestLocation(const std::filesystem::path& source) {
  return withExtension(source, ".retired-sha256");
}

void requireUnredirectedItem(const std::filesystem::path& item, ItemType type) {
  const std::filesystem::path standardized = std::filesystem::absolute(item).lexically_normal();
  for (std::filesystem::path current = standardized; current != current.root_path(); current = current.parent_path()) {
    if (current.filename().empty()) continue;  // a trailing slash
    if (S_ISLNK(linkStatus(current).st_mode)) throw archiveVerificationFailed();
  }
  if (!matchesType(linkStatus(item), type)) throw archiveVerificationFailed();
}

std::filesystem::path storedCopyLocation(const std::filesystem::path& source) {
  for (const auto& candidate : {source, archiveLocation(source)}) {
    if (!isPresentThroughLinks(candidate)) continue;
    requireUnredirectedItem(candidate, ItemType::regularFile);
    return candidate;
  }
  const std::filesystem::path frames = framesLocation(source);
  requireUnredirectedItem(frames, ItemType::directory);
  return frames;
}

bool hasStoredCopy(const std::filesystem::path& source) {
  try {
    storedCopyLocation(source);
    return true;
  } catch (...) {
    return false;
  }
}

std::optional<Sha256Digest> retiredDigest(const std::filesystem::path& source) {
  const std::filesystem::path location = retiredDigestLocation(source);
  // Most sources were never retired: one look at the marker itself answers for them, without the
  // guard's look at every folder above it.
  if (!isRegularFileItself(location)) return std::nullopt;
  try {
    ArchiveFile marker(location);
    const std::string bytes = marker.readUpTo(digestLength + 1);
    if (bytes.size() != digestLength) return std::nullopt;
    Sha256Digest digest{};
    std::copy(bytes.begin(), bytes.end(), reinterpret_cast<char*>(digest.data()));
    return digest;
  } catch (...) {
    return std::nullopt;
  }
}

bool isRetired(const std::filesystem::path& source) { return retiredDigest(source) && !hasStoredCopy(source); }

std::optional<Uuid> revisionID(std::string_view fileName) {
  for (const std::string_view suffix : sourceSuffixes) {
    if (!fileName.ends_with(suffix)) continue;
    return Uuid::parse(fileName.substr(0, fileName.size() - suffix.size()));
  }
  return std::nullopt;
}

bool isFileSourceName(std::string_view fileName) {
  return revisionID(fileName).has_value() && !fileName.ends_with(".tparts");
}

bool isFramesSourceName(std::string_view fileName) {
  return revisionID(fileName).has_value() && fileName.ends_with(".tparts");
}

}  // namespace tessaryn::RawSourceArchive
