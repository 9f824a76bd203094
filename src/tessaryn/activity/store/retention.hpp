#pragma once

#include <cstdint>

#include "tessaryn/activity/records/segment.hpp"
#include "tessaryn/foundation/core/date.hpp"

namespace tessaryn {

/// What the activity store keeps of a segment as it ages. The ages are fixed; the store does not
/// consult the storage policy for them.
namespace ActivityStoreRetention {

/// Seconds after its end beyond which a segment loses its raw content.
inline constexpr double rawContentSeconds = 86400;
/// Seconds after its end beyond which a segment is deleted.
inline constexpr double segmentSeconds = 2592000;

enum class Outcome : std::uint8_t {
  unchanged,  ///< Nothing to write.
  changed,    ///< The segment is to be written again.
  expired,    ///< The segment is to be deleted.
};

/// Applies retention at `now` to a segment read from the store: expired drafts and clipboard
/// interactions leave every observation; a segment older than 30 days expires; one older than a
/// day that still has its raw content is slimmed once and marked `rawExpired`. `changed` exactly
/// when the segment no longer equals what was read.
Outcome apply(ActivitySegment& segment, Date now);

}  // namespace ActivityStoreRetention
}  // namespace tessaryn
