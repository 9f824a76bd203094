#include "tessaryn/foundation/text/graphemes.hpp"

#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <atomic>
#include <cstring>
#include <limits>

#include "tessaryn/foundation/text/text_error.hpp"

namespace tessaryn {
namespace {

/// The character break iterator of this thread and the text it was last given. Opening an iterator
/// costs far more than a search, and one may not be shared between threads.
class ThreadBreakIterator {
 public:
  ThreadBreakIterator() {
    UErrorCode status = U_ZERO_ERROR;
    iterator_ = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
    if (U_FAILURE(status))
      throw TextError(std::string("The character break iterator could not be opened: ") + u_errorName(status) + ".");
  }
  ~ThreadBreakIterator() {
    ubrk_close(iterator_);
    utext_close(&text_);
  }
  ThreadBreakIterator(const ThreadBreakIterator&) = delete;
  ThreadBreakIterator& operator=(const ThreadBreakIterator&) = delete;

  /// The boundary after `offset` in the text known by `identity`. The iterator reads the bytes in
  /// place, so it is given the text again whenever another text used it in between.
  std::size_t following(std::string_view text, std::uint64_t identity, std::size_t offset) {
    if (identity != identity_) setText(text, identity);
    const int32_t next = ubrk_following(iterator_, static_cast<int32_t>(offset));
    return next == UBRK_DONE ? text.size() : static_cast<std::size_t>(next);
  }

 private:
  void setText(std::string_view text, std::uint64_t identity) {
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) {
      throw TextError("The text is too long to be split into characters.");
    }
    UErrorCode status = U_ZERO_ERROR;
    utext_openUTF8(&text_, text.data(), static_cast<int64_t>(text.size()), &status);
    ubrk_setUText(iterator_, &text_, &status);
    if (U_FAILURE(status))
      throw TextError(std::string("The text could not be split into characters: ") + u_errorName(status) + ".");
    identity_ = identity;
  }

  UBreakIterator* iterator_ = nullptr;
  UText text_ = UTEXT_INITIALIZER;
  std::uint64_t identity_ = 0;
};

ThreadBreakIterator& threadBreakIterator() {
  thread_local ThreadBreakIterator iterator;
  return iterator;
}

/// Identities are unique across threads, so that a text first seen on one thread is never taken for
/// another thread's text.
std::uint64_t newTextIdentity() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

/// Whether the eight bytes at `bytes` are all ASCII and none is a carriage return. Each of them is
/// then a character of its own, but the last, whose end depends on the byte after it.
bool isPlainAsciiWord(const char* bytes) {
  constexpr std::uint64_t ones = 0x0101010101010101;
  constexpr std::uint64_t highBits = 0x8080808080808080;
  std::uint64_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  // A byte of `word ^ CRs` is zero where `word` holds a CR; subtracting one borrows into its high bit.
  const std::uint64_t crs = word ^ (ones * '\r');
  const bool hasCarriageReturn = ((crs - ones) & ~crs & highBits) != 0;
  return (word & highBits) == 0 && !hasCarriageReturn;
}

/// How many characters from `offset` on, up to `limit`, plain ASCII makes certain, eight bytes at a
/// time: a plain word holds eight characters when the byte after it starts below U+0300.
std::size_t plainAsciiCharacters(std::string_view text, std::size_t offset, std::size_t limit) {
  constexpr std::size_t word = 8;
  std::size_t skipped = 0;
  while (skipped + word <= limit && offset + skipped + word <= text.size() &&
         isPlainAsciiWord(text.data() + offset + skipped)) {
    const std::size_t next = offset + skipped + word;
    if (next < text.size() && !grapheme_bytes::startsBelowCombiningMarks(static_cast<unsigned char>(text[next]))) {
      break;
    }
    skipped += word;
  }
  return skipped;
}

}  // namespace

std::size_t CharacterBoundaries::afterByIterator(std::size_t offset) {
  if (identity_ == 0) identity_ = newTextIdentity();
  return threadBreakIterator().following(text_, identity_, offset);
}

std::size_t characterCount(std::string_view text) {
  CharacterBoundaries boundaries(text);
  std::size_t count = 0;
  std::size_t offset = 0;
  while (offset < text.size()) {
    const std::size_t plain = plainAsciiCharacters(text, offset, text.size());
    count += plain;
    offset += plain;
    if (offset == text.size()) break;
    offset = boundaries.after(offset);
    ++count;
  }
  return count;
}

bool hasMoreCharactersThan(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return false;  // A character takes at least one byte.
  const auto end = byteOffsetFromCharacters(text, limit);
  return end && *end < text.size();
}

std::optional<std::size_t> byteOffsetFromCharacters(std::string_view text, std::size_t characterOffset) {
  CharacterBoundaries boundaries(text);
  std::size_t offset = 0;
  std::size_t passed = 0;
  while (passed < characterOffset) {
    const std::size_t plain = plainAsciiCharacters(text, offset, characterOffset - passed);
    offset += plain;
    passed += plain;
    if (passed == characterOffset) break;
    if (offset >= text.size()) return std::nullopt;
    offset = boundaries.after(offset);
    ++passed;
  }
  return offset;
}

std::string_view characterPrefix(std::string_view text, std::size_t count) {
  return text.substr(0, byteOffsetFromCharacters(text, count).value_or(text.size()));
}

std::string_view characterPrefix(std::string_view text, std::size_t count, std::size_t maximumBytes) {
  std::size_t end = 0;
  std::size_t taken = 0;
  for (const std::string_view character : Characters(text)) {
    if (taken == count || end + character.size() > maximumBytes) break;
    end += character.size();
    taken += 1;
  }
  return text.substr(0, end);
}

std::string_view characterSuffix(std::string_view text, std::size_t count) {
  const std::size_t total = characterCount(text);
  if (total <= count) return text;
  return text.substr(byteOffsetFromCharacters(text, total - count).value_or(0));
}

std::string_view characterSlice(std::string_view text, std::size_t offset, std::size_t count) {
  const auto start = byteOffsetFromCharacters(text, offset);
  if (!start) return text.substr(text.size());
  return characterPrefix(text.substr(*start), count);
}

Characters::Iterator::Iterator(std::string_view text) : text_(text), boundaries_(text) {
  if (!text_.empty()) next_ = boundaries_.after(0);
}

Characters::Iterator& Characters::Iterator::operator++() {
  offset_ = next_;
  if (offset_ < text_.size()) next_ = boundaries_.after(offset_);
  return *this;
}

}  // namespace tessaryn
