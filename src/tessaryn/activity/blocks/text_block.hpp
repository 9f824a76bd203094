#pragma once

#include <boost/describe.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tessaryn/activity/blocks/capture_method.hpp"
#include "tessaryn/activity/blocks/text_bounds.hpp"
#include "tessaryn/activity/blocks/text_fragment.hpp"
#include "tessaryn/activity/sources/document_context.hpp"
#include "tessaryn/activity/text/content_region.hpp"
#include "tessaryn/foundation/core/uuid.hpp"

namespace tessaryn {

/// One piece of visible text with where it came from, where it sits in the window, which content
/// region and column group it belongs to and how confident the recogniser was. Decoding checks
/// nothing beyond types; the evidence check runs before a part is sent and before a record is stored.
struct ActivityTextBlock {
  std::optional<ActivityDocumentContext> documentContext;
  /// Present when the block is one chunk of a longer piece of text that was split.
  std::optional<ActivityTextFragment> fragment;
  /// Shared by all blocks cut from one source text.
  std::optional<Uuid> logicalBlockID;
  /// Where this block's text starts inside its logical block's source text, in UTF-16 code units.
  std::optional<std::int64_t> originalUTF16Offset;
  Uuid id;  ///< Unique within one evidence.
  std::string text;
  ActivityCaptureMethod source = ActivityCaptureMethod::accessibility;
  std::optional<ActivityTextBounds> bounds;
  ActivityContentRegion region = ActivityContentRegion::unknown;
  std::int64_t group = 0;            ///< The column group, 0...128.
  std::optional<double> confidence;  ///< Recognition confidence, 0...1.

  static constexpr std::int64_t maximumCharacters = 1200;
  static constexpr std::int64_t maximumGroup = 128;
  static constexpr std::int64_t maximumOriginalUTF16Offset = 100000000;

  /// A block of one piece of text; it is not a fragment and has no logical block or offset.
  static ActivityTextBlock make(const Uuid& id, std::string text, ActivityCaptureMethod source,
                                std::optional<ActivityTextBounds> bounds, ActivityContentRegion region,
                                std::int64_t group, std::optional<double> confidence,
                                std::optional<ActivityDocumentContext> documentContext = std::nullopt);

  /// The sum of the characters of the block texts.
  static std::int64_t totalCharacters(const std::vector<ActivityTextBlock>& blocks);

  /// The faithful text of a block list: pieces of one split text join without a separator exactly
  /// where they were cut (same logical block, the offset right after the previous piece); all other
  /// blocks are separated by one line feed.
  static std::string joinedText(const std::vector<ActivityTextBlock>& blocks);

  /// The block's part of an observation's change signature: source, text and document context.
  std::string signatureKey() const;

  bool operator==(const ActivityTextBlock&) const = default;
};
BOOST_DESCRIBE_STRUCT(ActivityTextBlock, (),
                      (documentContext, fragment, logicalBlockID, originalUTF16Offset, id, text, source, bounds, region,
                       group, confidence))

}  // namespace tessaryn
