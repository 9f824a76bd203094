#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "tessaryn/foundation/text/words.hpp"

namespace tessaryn {

/// The pieces of a text between the separators that a split function finds, for `splitLines` and
/// `splitOnWhitespace`: at most `maxSplits` splits, empty pieces kept or left out. The caller
/// reports each separator in order while `wantsMore()`, then takes the pieces with `finish()`.
class SplitPieces {
 public:
  SplitPieces(std::string_view text, std::size_t maxSplits, EmptyPieces empty)
      : text_(text), maxSplits_(maxSplits), empty_(empty) {}

  /// Whether another separator may still split the text.
  bool wantsMore() const { return pieces_.size() < maxSplits_; }
  /// A separator from byte `begin` up to `end`; the next piece starts at `end`.
  void separator(std::size_t begin, std::size_t end);
  /// The pieces, the last holding the rest of the text after the last separator.
  std::vector<std::string_view> finish() &&;

 private:
  void addPieceUpTo(std::size_t end);

  std::string_view text_;
  std::size_t maxSplits_;
  EmptyPieces empty_;
  std::vector<std::string_view> pieces_;
  std::size_t pieceStart_ = 0;
};

}  // namespace tessaryn
