#include "tessaryn/platform/desktop/linux/atspi/text_pieces.hpp"

#include <algorithm>

namespace tessaryn::desktop::atspi {

TextPieces::TextPieces(bus::CallBatch& batch, const Element& node, int start, int end) {
  if (end - start <= longestTextPiece) {
    calls_.push_back(callText(batch, node, start, end));
    return;
  }
  for (int first = start; first < end;) {
    const int last = first + std::min(end - first, longestTextPiece);
    calls_.push_back(callText(batch, node, first, last));
    first = last;
  }
}

bool TextPieces::isAnswered(const bus::CallBatch& batch) const {
  return std::ranges::all_of(calls_, [&](std::size_t call) { return batch.answered(call); });
}

std::optional<std::string> TextPieces::text(const bus::CallBatch& batch) const {
  if (calls_.empty()) return std::nullopt;
  if (calls_.size() == 1) return batch.reply(calls_.front()).readString();
  std::string joined;
  for (const auto call : calls_) {
    const auto piece = batch.reply(call).readString();
    if (!piece) return std::nullopt;
    joined += *piece;
  }
  return joined;
}

bool TextPieces::isRefused(const bus::CallBatch& batch) const {
  return std::ranges::any_of(calls_, [&](std::size_t call) { return batch.reply(call).refusesString(); });
}

}  // namespace tessaryn::desktop::atspi
