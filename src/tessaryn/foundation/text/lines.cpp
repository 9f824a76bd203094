#include "tessaryn/foundation/text/lines.hpp"

#include "tessaryn/foundation/text/unicode_properties.hpp"
#include "tessaryn/foundation/text/utf8.hpp"

namespace tessaryn {

std::vector<std::string_view> splitLines(std::string_view text, std::size_t maxSplits, EmptyPieces empty) {
  std::vector<std::string_view> pieces;
  std::size_t pieceStart = 0;
  // Adds the piece that ends at `end` and tells whether it counted as a split.
  const auto addPiece = [&](std::size_t end) {
    if (end == pieceStart && empty == EmptyPieces::omit) return false;
    pieces.push_back(text.substr(pieceStart, end - pieceStart));
    return true;
  };

  std::size_t offset = 0;
  while (maxSplits > 0 && offset < text.size()) {
    const DecodedCodePoint decoded = decodeCodePoint(text, offset);
    if (!isNewline(decoded.value)) {
      offset += decoded.length;
      continue;
    }
    const bool added = addPiece(offset);
    const bool crlf = text[offset] == '\r' && offset + 1 < text.size() && text[offset + 1] == '\n';
    offset += crlf ? 2 : decoded.length;
    pieceStart = offset;
    if (added && pieces.size() == maxSplits) break;
  }
  if (pieceStart != text.size() || empty == EmptyPieces::keep) addPiece(text.size());
  return pieces;
}

}  // namespace tessaryn
