#include "tessaryn/library/store/transcript_text_page.hpp"

#include <algorithm>
#include <string_view>

#include "tessaryn/foundation/text/graphemes.hpp"

namespace tessaryn {
namespace {

// Up to `budget` characters of `text` from character `offset` on.
struct Piece {
  std::string_view text;
  std::int64_t characters = 0;
  bool reachesEnd = false;
};

Piece pieceOf(std::string_view text, std::int64_t offset, std::int64_t budget) {
  const std::size_t start = byteOffsetFromCharacters(text, static_cast<std::size_t>(offset)).value_or(text.size());
  CharacterBoundaries boundaries(text);
  std::size_t end = start;
  std::int64_t characters = 0;
  while (characters < budget && end < text.size()) {
    end = boundaries.after(end);
    ++characters;
  }
  return {text.substr(start, end - start), characters, end == text.size()};
}

}  // namespace

TranscriptTextPage TranscriptTextPage::make(const std::vector<Segment>& segments, const TranscriptTextCursor& from,
                                            std::int64_t maximumCharacters, std::int64_t limit) {
  TranscriptTextPage page;
  page.firstMessage = std::max<std::int64_t>(from.message, 0);
  page.continuation = from.character > 0;
  std::int64_t offset = std::max<std::int64_t>(from.character, 0);
  std::int64_t budget = std::max<std::int64_t>(maximumCharacters, 1);
  const std::int64_t pieces = std::max<std::int64_t>(limit, 1);
  const auto count = static_cast<std::int64_t>(segments.size());

  std::int64_t message = page.firstMessage;
  while (message < count && budget > 0 && static_cast<std::int64_t>(page.segments.size()) < pieces) {
    const Segment& segment = segments[static_cast<std::size_t>(message)];
    const Piece piece = pieceOf(segment.text, offset, budget);
    Segment copy = segment;
    copy.text = std::string(piece.text);
    page.segments.push_back(std::move(copy));
    budget -= piece.characters;
    if (!piece.reachesEnd) {
      offset += piece.characters;
      break;
    }
    ++message;
    offset = 0;
  }
  if (message < count) page.next = TranscriptTextCursor{message, offset};
  return page;
}

}  // namespace tessaryn
