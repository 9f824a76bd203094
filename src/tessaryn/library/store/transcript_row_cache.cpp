#include "tessaryn/library/store/transcript_row_cache.hpp"

#include "tessaryn/foundation/json/coding.hpp"
#include "tessaryn/foundation/os/atomic_write.hpp"
#include "tessaryn/foundation/os/bounded_read.hpp"
#include "tessaryn/foundation/os/path_components.hpp"
#include "tessaryn/foundation/os/private_folders.hpp"

namespace tessaryn {
namespace {

// A row is a few hundred bytes; a title or hierarchy path that makes it larger is read from the
// document every time rather than trusted from an entry of any size.
constexpr std::size_t maximumEntryBytes = std::size_t{1024} * 1024;

json::EncodingOptions plainEncoding() {
  json::EncodingOptions options;
  options.dates = json::DateForm::secondsSinceReference;
  return options;
}

json::DecodingOptions plainDecoding() {
  json::DecodingOptions options;
  options.dates = json::DateForm::secondsSinceReference;
  return options;
}

// The date as it reads back from the plain form, so that the trust test compares like with like.
Date asStored(Date date) { return Date::fromSecondsSinceReference(date.secondsSinceReference()); }

}  // namespace

DocumentStamp DocumentStamp::of(const struct stat& status) {
  const double seconds = static_cast<double>(status.st_mtim.tv_sec) + static_cast<double>(status.st_mtim.tv_nsec) / 1e9;
  return {.bytes = static_cast<std::int64_t>(status.st_size), .modified = Date::fromSecondsSince1970(seconds)};
}

std::optional<TranscriptSummary> readTrustedRow(const std::filesystem::path& entry, const DocumentStamp& stamp) {
  try {
    auto cached = json::decode<CachedSummary>(readRegularFile(entry, maximumEntryBytes), plainDecoding());
    const bool trusted = cached.version == CachedSummary::currentVersion && cached.bytes == stamp.bytes &&
                         cached.modified == asStored(stamp.modified);
    if (!trusted) return std::nullopt;
    return std::move(cached.summary);
  } catch (...) {
    return std::nullopt;
  }
}

bool writeCachedRow(const std::filesystem::path& entry, const DocumentStamp& stamp, const TranscriptSummary& row) {
  try {
    createPrivateFolders(folderOf(entry));
    const CachedSummary cached{.bytes = stamp.bytes, .modified = stamp.modified, .summary = row};
    writeFileAtomically(entry, json::encode(cached, plainEncoding()), {.mode = 0600, .sync = false});
    return true;
  } catch (...) {
    // Without the entry the next listing reads the document again.
    return false;
  }
}

void removeCachedRow(const std::filesystem::path& entry) {
  std::error_code ignored;
  std::filesystem::remove(entry, ignored);
}

}  // namespace tessaryn
