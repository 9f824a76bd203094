#pragma once

#include <optional>
#include <string>

#include "tessaryn/foundation/core/deadline.hpp"
#include "tessaryn/platform/desktop/linux/bus/connection.hpp"

namespace tessaryn::desktop::bus {

/// A question for the code points `start` to `end` of an element's text (`end` -1: to its end),
/// its two integers its only arguments, as AT-SPI's GetText asks. The length of the whole text is
/// the interface's property "CharacterCount".
struct TextRangeCall {
  std::string destination;
  std::string path;
  std::string interface;
  std::string member;
  int start = 0;
  int end = -1;
};

/// Reads again, in pieces, a text whose answer the bus library refused because it holds a
/// noncharacter (see `Message::refusesString`): a refused piece is halved until the refused
/// characters stand alone, and each of them becomes U+FFFD, one code point for one, so that the
/// bus's offsets still hold. Every other character is kept as the application gave it. Nothing when
/// a piece is not answered, the pieces would take more than `maximumPieceQuestions`, or `deadline`
/// passes.
std::optional<std::string> readInPieces(Connection& connection, const TextRangeCall& call, Deadline deadline);

/// The questions one text is worth: each noncharacter costs about two for each halving that finds
/// it, so a label of a few hundred is read whole, and a text of thousands is given up.
inline constexpr int maximumPieceQuestions = 4096;

}  // namespace tessaryn::desktop::bus
