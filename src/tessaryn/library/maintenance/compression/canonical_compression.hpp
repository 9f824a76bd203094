#pragma once

#include <boost/describe.hpp>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tessaryn/foundation/os/free_space.hpp"
#include "tessaryn/library/maintenance/cleanup/cleanup_context.hpp"
#include "tessaryn/library/maintenance/compression/transparent_compression.hpp"

namespace tessaryn {

struct CanonicalCompressionResult {
  std::int64_t considered = 0;
  std::int64_t attempted = 0;
  std::int64_t compressed = 0;
  std::int64_t skipped = 0;
  /// A lower bound of the space freed: on btrfs the allocated blocks of a compressed file do not
  /// shrink, so each compressed extent is counted as one sector saved.
  std::int64_t reclaimedBytes = 0;
  bool interrupted = false;
  std::vector<std::string> errors;  ///< The error that ended the pass, at most one.

  bool operator==(const CanonicalCompressionResult&) const = default;
};
BOOST_DESCRIBE_STRUCT(CanonicalCompressionResult, (),
                      (considered, attempted, compressed, skipped, reclaimedBytes, interrupted, errors))

/// What the pass takes from outside; tests replace each.
struct CanonicalCompressionOptions {
  const TransparentCompression* compression = &systemTransparentCompression();
  const VolumeSpace* space = &systemVolumeSpace();
};

/// Asks the file system to store the canonical transcripts of "transcripts" compressed, without
/// changing a byte: a file is replaced only by a verified compressed copy with its attributes, under
/// the canonical write lock, and only while no maintenance, collection, indexing, search reader,
/// pending recording or live capture can be affected. Files of 16 KiB to 16 MiB with one link are
/// tried, at most `maximumAttempts` of them; "canonical-compression/state.json" remembers what was
/// tried, and every replacement is journaled in "canonical-compression/<UUID>.jsonl". Once it holds
/// the claim of storage maintenance, a pass first removes what killed passes left: the compressed
/// copies ".canonical-compress-<UUID>" in "transcripts" and the temporaries of "state.json".
///
/// Refusals before the first file are thrown; a failure during the files ends the pass and is the
/// result's one error. A stop ends it with `interrupted`.
CanonicalCompressionResult compressCanonicalTranscripts(const std::filesystem::path& store,
                                                        std::int64_t maximumAttempts,
                                                        const CleanupContext& context = {},
                                                        const CanonicalCompressionOptions& options = {});

/// Whether the application should start a pass on its own: automatic compression is on, nothing
/// blocks it, and the three quiet periods have lasted 300 s, 300 s and 60 s.
bool isCanonicalCompressionDue(bool automatic, bool blocked, double firstQuietSeconds, double secondQuietSeconds,
                               double thirdQuietSeconds);

}  // namespace tessaryn
