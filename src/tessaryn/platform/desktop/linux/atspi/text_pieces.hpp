#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tessaryn/platform/desktop/element.hpp"
#include "tessaryn/platform/desktop/linux/atspi/calls.hpp"
#include "tessaryn/platform/desktop/linux/bus/call_batch.hpp"

namespace tessaryn::desktop::atspi {

/// The most code points asked of a text in one question. UTF-8 takes four bytes for a code point at
/// most, so the answer fits in the longest message the desktop takes, with room for its header,
/// however the text is written: a range of as many code points as a read takes, asked at once, would
/// be three times that long in most scripts of Asia, and refused whole.
inline constexpr int longestTextPiece = longestTextRead / 4;
static_assert(std::size_t{longestTextPiece} * 4 < longestMessage);

/// The questions for code points `start` to `end` of a node's text, queued in one batch: one for a
/// range of up to `longestTextPiece` code points, as most are, else one for each piece of that many
/// in order, which cost no round trip more.
class TextPieces {
 public:
  TextPieces() = default;
  TextPieces(bus::CallBatch& batch, const Element& node, int start, int end);

  bool isAsked() const { return !calls_.empty(); }
  /// Whether every piece was answered in time, with a text or a refusal.
  bool isAnswered(const bus::CallBatch& batch) const;
  /// The pieces' texts joined; nothing when any piece gave none.
  std::optional<std::string> text(const bus::CallBatch& batch) const;
  /// Whether a piece gave no text because the bus library refused it (see `Message::refusesString`).
  bool isRefused(const bus::CallBatch& batch) const;
  /// The questions of the pieces, in order.
  std::span<const std::size_t> calls() const { return calls_; }

 private:
  std::vector<std::size_t> calls_;
};

}  // namespace tessaryn::desktop::atspi
