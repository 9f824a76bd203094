#include "tessaryn/foundation/text/split_pieces.hpp"

#include <utility>

namespace tessaryn {

void SplitPieces::separator(std::size_t begin, std::size_t end) {
  addPieceUpTo(begin);
  pieceStart_ = end;
}

std::vector<std::string_view> SplitPieces::finish() && {
  if (pieceStart_ != text_.size() || empty_ == EmptyPieces::keep) addPieceUpTo(text_.size());
  return std::move(pieces_);
}

void SplitPieces::addPieceUpTo(std::size_t end) {
  if (end == pieceStart_ && empty_ == EmptyPieces::omit) return;
  pieces_.push_back(text_.substr(pieceStart_, end - pieceStart_));
}

}  // namespace tessaryn
