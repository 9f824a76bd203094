#include "tessaryn/foundation/text/lines.hpp"

#include <utility>

#include "tessaryn/foundation/text/split_pieces.hpp"
#include "tessaryn/foundation/text/unicode_properties.hpp"
#include "tessaryn/foundation/text/utf8.hpp"

namespace tessaryn {

std::vector<std::string_view> splitLines(std::string_view text, std::size_t maxSplits, EmptyPieces empty) {
  SplitPieces pieces(text, maxSplits, empty);
  std::size_t offset = 0;
  while (pieces.wantsMore() && offset < text.size()) {
    const DecodedCodePoint decoded = decodeCodePoint(text, offset);
    if (!isNewline(decoded.value)) {
      offset += decoded.length;
      continue;
    }
    const bool crlf = text[offset] == '\r' && offset + 1 < text.size() && text[offset + 1] == '\n';
    const std::size_t next = offset + (crlf ? 2 : decoded.length);
    pieces.separator(offset, next);
    offset = next;
  }
  return std::move(pieces).finish();
}

}  // namespace tessaryn
