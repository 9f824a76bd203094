#pragma once

#include <sys/stat.h>

#include <boost/describe.hpp>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/library/model/transcript_summary.hpp"

namespace tessaryn {

// The list-row cache of the transcript store: summaries/<name> holds the row of
// transcripts/<name>, so that a listing reads one small file per transcript instead of its
// document. docs/formats/row-cache.md describes the form.

/// What a cached row is trusted by: the document's size and content modification time, both from
/// one status read. The document is never hashed.
struct DocumentStamp {
  std::int64_t bytes = 0;
  Date modified;

  static DocumentStamp of(const struct stat& status);
  bool operator==(const DocumentStamp&) const = default;
};

/// One cache entry. Written in the plain form: compact, dates as seconds since 2001-01-01.
struct CachedSummary {
  static constexpr std::int64_t currentVersion = 2;

  std::int64_t version = currentVersion;  ///< Any other value is ignored.
  std::int64_t bytes = 0;
  Date modified;
  TranscriptSummary summary;

  bool operator==(const CachedSummary&) const = default;
};
BOOST_DESCRIBE_STRUCT(CachedSummary, (), (version, bytes, modified, summary))

/// The row in the cache entry at `entry` when it is of the current version and made from a document
/// with exactly `stamp`; nothing otherwise, and nothing for an entry that is missing, unreadable or
/// undecodable. Never throws.
std::optional<TranscriptSummary> readTrustedRow(const std::filesystem::path& entry, const DocumentStamp& stamp);

/// Writes the entry at `entry`, creating its folder with mode 0700, and says whether it did. Every
/// failure leaves the cache as it was: the cache is only ever a short cut. Never throws.
bool writeCachedRow(const std::filesystem::path& entry, const DocumentStamp& stamp, const TranscriptSummary& row);

/// Removes the entry; a missing entry or a failure is ignored. Never throws.
void removeCachedRow(const std::filesystem::path& entry);

}  // namespace tessaryn
