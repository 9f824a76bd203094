#include "tessaryn/activity/blocks/text_block.hpp"

#include <utility>

#include "tessaryn/foundation/core/case_name.hpp"
#include "tessaryn/foundation/core/checked_number.hpp"
#include "tessaryn/foundation/text/graphemes.hpp"
#include "tessaryn/foundation/text/utf16.hpp"

namespace tessaryn {
namespace {

// Whether `block` is the piece of a split text that starts right where `previous` ended. An offset
// past the integer range (a decoded record near the limit) never continues anything.
bool continues(const ActivityTextBlock& block, const ActivityTextBlock& previous) {
  if (!block.logicalBlockID || previous.logicalBlockID != block.logicalBlockID || !block.originalUTF16Offset) {
    return false;
  }
  const auto previousLength = checkedCast<std::int64_t>(utf16Length(previous.text));
  if (!previousLength) return false;
  const auto expected = checkedAdd<std::int64_t>(previous.originalUTF16Offset.value_or(-1), *previousLength);
  return expected && *expected == *block.originalUTF16Offset;
}

}  // namespace

ActivityTextBlock ActivityTextBlock::make(const Uuid& id, std::string text, ActivityCaptureMethod source,
                                          std::optional<ActivityTextBounds> bounds, ActivityContentRegion region,
                                          std::int64_t group, std::optional<double> confidence,
                                          std::optional<ActivityDocumentContext> documentContext) {
  ActivityTextBlock block;
  block.documentContext = std::move(documentContext);
  block.id = id;
  block.text = std::move(text);
  block.source = source;
  block.bounds = bounds;
  block.region = region;
  block.group = group;
  block.confidence = confidence;
  return block;
}

std::int64_t ActivityTextBlock::totalCharacters(const std::vector<ActivityTextBlock>& blocks) {
  std::int64_t total = 0;
  for (const auto& block : blocks) {
    total = saturatingAdd(total, static_cast<std::int64_t>(characterCount(block.text)));
  }
  return total;
}

std::string ActivityTextBlock::joinedText(const std::vector<ActivityTextBlock>& blocks) {
  std::string text;
  const ActivityTextBlock* previous = nullptr;
  for (const auto& block : blocks) {
    if (previous && !continues(block, *previous)) text += '\n';
    text += block.text;
    previous = &block;
  }
  return text;
}

std::string ActivityTextBlock::signatureKey() const {
  std::string key(caseName(source));
  key += ':';
  key += text;
  key += ':';
  if (documentContext) {
    key += documentContext->id;
    key += ':';
    key += documentContext->title;
    key += ':';
    key += documentContext->locator.value_or("");
  } else {
    key += "::";
  }
  return key;
}

}  // namespace tessaryn
