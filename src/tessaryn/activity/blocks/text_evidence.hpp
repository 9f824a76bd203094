#pragma once

#include <boost/describe.hpp>
#include <cstdint>
#include <string>
#include <vector>

#include "tessaryn/activity/blocks/text_block.hpp"

namespace tessaryn {

/// The bounded text blocks of one capture with the count of what was left out.
struct ActivityTextEvidence {
  std::vector<ActivityTextBlock> blocks;
  std::int64_t omittedBlocks = 0;      ///< Blocks of the capture that are not in `blocks`.
  std::int64_t omittedCharacters = 0;  ///< The characters of those blocks.
  bool incomplete = false;             ///< The capture is known not to be whole.

  static constexpr std::int64_t maximumBlocks = 128;
  static constexpr std::int64_t maximumCharacters = 16000;
  /// Bytes of one evidence in compact sorted-key JSON.
  static constexpr std::int64_t maximumEncodedBytes = 32768;
  /// Where the omission counts stop when they are counted up.
  static constexpr std::int64_t maximumOmittedBlocks = 1000000;
  static constexpr std::int64_t maximumOmittedCharacters = 10000000;

  /// The blocks and counts as given; incomplete when told so or when anything was omitted.
  static ActivityTextEvidence make(std::vector<ActivityTextBlock> blocks, std::int64_t omittedBlocks,
                                   std::int64_t omittedCharacters, bool incomplete);

  /// The evidence of a capture within every limit: a text over 1200 characters is split into its
  /// sentences, then the most relevant blocks are kept while they pass the block check, have an
  /// unseen ID and fit 128 blocks, 16000 characters and 32512 bytes (room below the byte limit),
  /// in their given order; every other block is counted as omitted. The counts are clamped to
  /// their caps first.
  static ActivityTextEvidence selecting(std::vector<ActivityTextBlock> blocks, std::int64_t omittedBlocks,
                                        std::int64_t omittedCharacters, bool incomplete);

  /// The evidence in compact sorted-key JSON, the form every size safeguard measures. Throws the
  /// encoder's `json::EncodingError`.
  static std::string encodedData(const ActivityTextEvidence& evidence);
  /// The length of `encodedData`; the largest integer when the evidence cannot be encoded, so that
  /// every limit test fails.
  static std::int64_t encodedByteCount(const ActivityTextEvidence& evidence);

  /// Counts a block that was left out: one more block and its characters, each held at its cap,
  /// and the evidence marked incomplete.
  void recordOmission(const ActivityTextBlock& block);

  bool operator==(const ActivityTextEvidence&) const = default;
};
BOOST_DESCRIBE_STRUCT(ActivityTextEvidence, (), (blocks, omittedBlocks, omittedCharacters, incomplete))

}  // namespace tessaryn
