// Belongs to text_block.hpp: whether a block, and a list of blocks with its omission counts, is valid.

#include <cmath>
#include <set>

#include "tessaryn/activity/blocks/text_block.hpp"
#include "tessaryn/activity/blocks/text_evidence.hpp"
#include "tessaryn/foundation/text/graphemes.hpp"

namespace tessaryn {
namespace {

bool isUnitFraction(double value) { return std::isfinite(value) && value >= 0 && value <= 1; }

bool hasValidText(const std::string& text) {
  return !text.empty() && !hasMoreCharactersThan(text, static_cast<std::size_t>(ActivityTextBlock::maximumCharacters));
}

bool hasDistinctIDs(const std::vector<ActivityTextBlock>& blocks) {
  std::set<Uuid> ids;
  for (const auto& block : blocks) {
    if (!ids.insert(block.id).second) return false;
  }
  return true;
}

bool allValid(const std::vector<ActivityTextBlock>& blocks) {
  for (const auto& block : blocks) {
    if (!block.isValid()) return false;
  }
  return true;
}

}  // namespace

bool ActivityTextBlock::isValid() const {
  if (!hasValidText(text) || source == ActivityCaptureMethod::windowMetadata) return false;
  if (bounds && !bounds->isValid()) return false;
  if (group < 0 || group > maximumGroup) return false;
  if (confidence && !isUnitFraction(*confidence)) return false;
  if (fragment && !fragment->isValid()) return false;
  if (documentContext && !documentContext->isValid()) return false;
  return !originalUTF16Offset || (*originalUTF16Offset >= 0 && *originalUTF16Offset <= maximumOriginalUTF16Offset);
}

bool ActivityTextBlock::validate(const std::vector<ActivityTextBlock>& blocks, std::int64_t omittedBlocks,
                                 std::int64_t omittedCharacters, bool incomplete) {
  using Evidence = ActivityTextEvidence;
  if (static_cast<std::int64_t>(blocks.size()) > Evidence::maximumBlocks) return false;
  if (!hasDistinctIDs(blocks) || !allValid(blocks)) return false;
  if (totalCharacters(blocks) > Evidence::maximumCharacters) return false;
  if (omittedBlocks < 0 || omittedBlocks > Evidence::maximumOmittedBlocks) return false;
  if (omittedCharacters < 0 || omittedCharacters > Evidence::maximumOmittedCharacters) return false;
  const Evidence evidence{blocks, omittedBlocks, omittedCharacters, incomplete};
  return Evidence::encodedByteCount(evidence) <= Evidence::maximumEncodedBytes;
}

}  // namespace tessaryn
