#pragma once

#include <boost/describe.hpp>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "tessaryn/foundation/os/free_space.hpp"
#include "tessaryn/library/maintenance/cleanup/cleanup_context.hpp"

namespace tessaryn {

/// What one pass of frame sharing did.
struct OriginalSourceDeduplicationResult {
  std::int64_t converted = 0;      ///< Single-file archives replaced by a verified frame folder.
  std::int64_t sharedFrames = 0;   ///< Frame files made as hard links to an identical frame.
  std::int64_t matchingBytes = 0;  ///< Stored bytes of those linked frames.
  std::int64_t skippedChats = 0;   ///< Chats whose sharing ended with an error.
  std::optional<std::string> firstError;

  bool operator==(const OriginalSourceDeduplicationResult&) const = default;
};
BOOST_DESCRIBE_STRUCT(OriginalSourceDeduplicationResult, (),
                      (converted, sharedFrames, matchingBytes, skippedChats, firstError))

/// Turns the single-file archives of each imported chat into frame folders whose identical frames
/// are hard links to one another, so that each distinct frame is stored once per chat. A chat is
/// converted under the collection lease, one archive at a time, and only where sharing pays; an
/// archive is removed only once its frame folder is written, synced, verified frame by frame and
/// the archive did not change meanwhile. A chat left unconverted gets the marker
/// ".shared-frames-v1", so that it is not examined again until its revisions change. A frame
/// folder under construction (".parts-" and a UUID) that an ended process left in a chat is
/// removed when the chat is next examined under the lease.
///
/// Throws `Cancelled`, the lease's error and failures to read "agent-imports"; every other failure
/// skips its chat and is counted.
OriginalSourceDeduplicationResult shareOriginalFrames(const std::filesystem::path& store,
                                                      const CleanupContext& context = {},
                                                      const VolumeSpace& space = systemVolumeSpace());

}  // namespace tessaryn
