#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string_view>

#include "tessaryn/foundation/text/temporary_text.hpp"

namespace tessaryn {

// Characters are user-perceived characters: the extended grapheme clusters of Unicode, so "é" written
// as "e" and a combining accent, a flag and a family emoji are one character each, and so is a
// carriage return followed by a line feed. Lengths and limits of texts count them unless a rule says
// otherwise. Functions that return a view return a part of their argument.

namespace grapheme_bytes {

// The byte tests behind the short cut of `CharacterBoundaries`.

/// A lead byte of a code point below U+0300. Up to there Unicode has no combining mark, joiner,
/// prepended mark, regional indicator or Hangul, so two such neighbours always break, but for the
/// carriage return before a line feed. This short cut is what makes Latin text cheap to measure.
inline bool startsBelowCombiningMarks(unsigned char lead) { return lead < 0x80 || (lead >= 0xC2 && lead < 0xCC); }
inline bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }
/// ASCII controls other than the carriage return break after themselves whatever follows.
inline bool isAsciiControl(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

}  // namespace grapheme_bytes

/// The character boundaries of one text, found one after the other. Boundaries between two code
/// points below U+0300 (other than a carriage return before a line feed) are decided at once; the
/// others go to the Unicode break iterator, of which each thread keeps one.
class CharacterBoundaries {
 public:
  explicit CharacterBoundaries(std::string_view text) : text_(text) {}
  template <TemporaryString Text>
  explicit CharacterBoundaries(Text&&) = delete;

  /// The boundary that follows `offset`, which must be a boundary before the end of the text.
  std::size_t after(std::size_t offset) {
    using namespace grapheme_bytes;
    const auto lead = static_cast<unsigned char>(text_[offset]);
    std::size_t length = 0;
    if (lead < 0x80) {
      length = 1;
    } else if (startsBelowCombiningMarks(lead) && offset + 1 < text_.size() &&
               isContinuation(static_cast<unsigned char>(text_[offset + 1]))) {
      length = 2;
    } else {
      return afterByIterator(offset);
    }

    const std::size_t next = offset + length;
    if (next == text_.size()) return next;
    const auto following = static_cast<unsigned char>(text_[next]);
    if (lead == '\r') return following == '\n' ? next + 1 : next;
    if (isAsciiControl(lead) || startsBelowCombiningMarks(following)) return next;
    return afterByIterator(offset);
  }

 private:
  std::size_t afterByIterator(std::size_t offset);

  std::string_view text_;
  std::uint64_t identity_ = 0;  ///< Set when the thread's break iterator is first needed.
};

/// The number of characters: the last of the three lengths (see `byteLength` and `utf16Length`).
std::size_t characterCount(std::string_view text);

/// Whether the text has more than `limit` characters. Reads no further than the character past it.
bool hasMoreCharactersThan(std::string_view text, std::size_t limit);

/// The first `count` characters; the whole text when it has no more.
std::string_view characterPrefix(std::string_view text, std::size_t count);
template <TemporaryString Text>
std::string_view characterPrefix(Text&&, std::size_t) = delete;

/// The first `count` characters, fewer when they would take more than `maximumBytes` bytes; a
/// character is never split. For limits that must hold in bytes as well: one character may take
/// any number of them.
std::string_view characterPrefix(std::string_view text, std::size_t count, std::size_t maximumBytes);
template <TemporaryString Text>
std::string_view characterPrefix(Text&&, std::size_t, std::size_t) = delete;

/// The last `count` characters; the whole text when it has no more.
std::string_view characterSuffix(std::string_view text, std::size_t count);
template <TemporaryString Text>
std::string_view characterSuffix(Text&&, std::size_t) = delete;

/// Up to `count` characters from character `offset` on; empty when the text has no more than
/// `offset` characters.
std::string_view characterSlice(std::string_view text, std::size_t offset, std::size_t count);
template <TemporaryString Text>
std::string_view characterSlice(Text&&, std::size_t, std::size_t) = delete;

/// The byte offset at which character `characterOffset` starts (the size of the text for an offset
/// equal to its character count); nothing past the end.
std::optional<std::size_t> byteOffsetFromCharacters(std::string_view text, std::size_t characterOffset);

/// The characters of a text, for range-for loops: `for (std::string_view c : Characters(text))`.
class Characters {
 public:
  class Iterator {
   public:
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using iterator_concept = std::forward_iterator_tag;

    Iterator() : boundaries_(std::string_view()) {}
    explicit Iterator(std::string_view text);

    std::string_view operator*() const { return text_.substr(offset_, next_ - offset_); }
    Iterator& operator++();
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const Iterator& other) const { return offset_ == other.offset_; }
    bool operator==(std::default_sentinel_t) const { return offset_ >= text_.size(); }

    /// The byte offset of the current character.
    std::size_t offset() const { return offset_; }

   private:
    std::string_view text_;
    CharacterBoundaries boundaries_;
    std::size_t offset_ = 0;
    std::size_t next_ = 0;
  };

  explicit Characters(std::string_view text) : text_(text) {}
  template <TemporaryString Text>
  explicit Characters(Text&&) = delete;

  Iterator begin() const { return Iterator(text_); }
  std::default_sentinel_t end() const { return {}; }

 private:
  std::string_view text_;
};

}  // namespace tessaryn
