#pragma once

#include <boost/describe.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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

  // --- Checks ---

  /// The block check, run before a part is sent and before a record is stored: a text of 1 to
  /// 1200 characters from Accessibility or OCR, usable bounds when present, a group of 0 to 128,
  /// a confidence within 0...1, a valid fragment and document context, and an offset within
  /// 0...100000000.
  bool isValid() const;

  /// The evidence check: at most 128 blocks with distinct IDs that all pass the block check, at
  /// most 16000 characters in all, omission counts within their caps and at most 32768 bytes of
  /// compact sorted-key JSON. `incomplete` is not checked against the counts.
  static bool validate(const std::vector<ActivityTextBlock>& blocks, std::int64_t omittedBlocks,
                       std::int64_t omittedCharacters, bool incomplete);

  // --- Relevance ---

  /// How much the block says about work: the relevance of its text, lowered by 20 in navigation
  /// and raised by 4 unless it reads as interface labels.
  std::int64_t relevanceScore() const;

  /// The positions of `blocks`, most relevant first; blocks of equal score keep their order.
  static std::vector<std::size_t> byRelevance(const std::vector<ActivityTextBlock>& blocks);

  /// The most relevant block texts, best first and joined by line feeds, within `limit`
  /// characters. A text that does not fit whole is skipped, never cut, and a later shorter one may
  /// still fit; so the result need not follow the window's reading order.
  static std::string relevantText(std::int64_t limit, const std::vector<ActivityTextBlock>& blocks);

  // --- Reading order ---

  /// Whether the OCR line `lower` continues the sentence of the OCR line `upper` above it: same
  /// document, aligned left edges, close enough below, room for both in one block, and an upper
  /// line that stops mid-sentence (a comma, a word such as "the" or "requires", or a lower line
  /// starting in lower case), neither a list item nor code.
  static bool isLineContinuation(const ActivityTextBlock& upper, const ActivityTextBlock& lower);

  /// The blocks in reading order: columns of aligned left edges from left to right, each from top
  /// to bottom, with `group` set to the column (at most 128); then the blocks without usable
  /// bounds, which keep their group, by left edge (a block without bounds after every real edge,
  /// a non-finite edge last). With `joiningLines`, OCR lines that continue each other become one
  /// block, which keeps the first line's identity and takes the lowest confidence.
  static std::vector<ActivityTextBlock> merged(std::vector<ActivityTextBlock> blocks, bool joiningLines);

  bool operator==(const ActivityTextBlock&) const = default;
};
BOOST_DESCRIBE_STRUCT(ActivityTextBlock, (),
                      (documentContext, fragment, logicalBlockID, originalUTF16Offset, id, text, source, bounds, region,
                       group, confidence))

}  // namespace tessaryn
