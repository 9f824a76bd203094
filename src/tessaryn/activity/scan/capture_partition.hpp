#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "tessaryn/activity/blocks/text_block.hpp"
#include "tessaryn/activity/records/observation.hpp"

namespace tessaryn {

/// Cuts one capture into what the capture wire can carry. Over-long blocks are cut at sentence ends,
/// and a sentence that is still too long into chunks of whole characters; the observation is then
/// split into parts, each a complete observation with a share of the blocks and its place in the
/// capture, each within the evidence limits and 61440 bytes of its wire form. A block is never
/// dropped to make a capture fit: the partition sends every block or fails.
namespace ActivityCapturePartition {

/// Most characters, and most UTF-8 bytes, of the text of one block, piece or chunk.
inline constexpr std::int64_t maximumBlockCharacters = 1200;
inline constexpr std::int64_t maximumBlockBytes = 8192;
/// Bytes of one part's wire form.
inline constexpr std::int64_t maximumPartBytes = 61440;
/// Bytes held back from each part's room for the evidence.
inline constexpr std::int64_t partReserveBytes = 512;
/// Parts of one capture.
inline constexpr std::int64_t maximumParts = 65536;

inline constexpr std::string_view invalidMetadataMessage =
    "Activity contains invalid visible-text metadata. Capture stopped without silently discarding it.";
inline constexpr std::string_view transportSafeguardMessage = "Activity metadata exceeds its transport safeguard.";
inline constexpr std::string_view partSafeguardMessage = "Activity capture exceeds its part safeguard.";
inline constexpr std::string_view partValidationMessage = "Activity capture part failed validation.";

/// The blocks with every one over 1200 characters or 8192 bytes replaced, in its place, by the
/// blocks cut from it. The pieces of one block give back its text exactly and join without a
/// separator; only a chunk of a too-long sentence carries a `fragment`. Never throws.
std::vector<ActivityTextBlock> fragment(const std::vector<ActivityTextBlock>& blocks);

/// The parts of the observation, in order of their index; the observation alone and unchanged
/// when it has no text evidence. Part 0 keeps the observation's ID and interactions. Throws
/// `TessarynError` (configuration) with one of the four messages above, and passes on the
/// encoder's `json::EncodingError`; no partial list is returned.
std::vector<ActivityObservation> partition(const ActivityObservation& observation);

}  // namespace ActivityCapturePartition
}  // namespace tessaryn
