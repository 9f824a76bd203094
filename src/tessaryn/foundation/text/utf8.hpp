#pragma once

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>

#include "tessaryn/foundation/text/temporary_text.hpp"

namespace tessaryn {

// Text is UTF-8 in `std::string`. The functions of this folder expect valid UTF-8 and stay defined
// for any bytes: an ill-formed sequence reads as one U+FFFD for each maximal part of a sequence that
// could have begun a character (the practice that Unicode recommends), and nothing reads past the end.

/// U+FFFD, which stands for bytes that are not UTF-8.
inline constexpr char32_t replacementCharacter = 0xFFFD;

/// One code point read from UTF-8 and the number of bytes it took (1 to 4). Ill-formed bytes read
/// as U+FFFD with `wellFormed` false.
struct DecodedCodePoint {
  char32_t value = 0;
  std::size_t length = 0;
  bool wellFormed = true;

  bool operator==(const DecodedCodePoint&) const = default;
};

/// The bytes of the text: the first of its three lengths (see `utf16Length` and `characterCount`).
inline std::size_t byteLength(std::string_view text) { return text.size(); }

bool isValidUtf8(std::string_view bytes);

/// The bytes with every ill-formed sequence replaced by U+FFFD; valid text comes back unchanged.
std::string repairUtf8(std::string_view bytes);

/// The bytes with every byte of an ill-formed sequence written as "\x" and two upper-case hex
/// digits ("bad-\xFF-name"): text for people and for keys that must stay the same from run to run,
/// made from bytes that may not be UTF-8, such as file names. Valid text comes back unchanged.
std::string escapingInvalidUtf8(std::string_view bytes);

/// The code point that starts at byte `offset`, which must be below the size of the text.
DecodedCodePoint decodeCodePoint(std::string_view text, std::size_t offset);

/// The code point that ends at byte `offset`, which must be above 0.
DecodedCodePoint decodeCodePointBefore(std::string_view text, std::size_t offset);

/// Appends the UTF-8 form of a code point; a surrogate or a value above U+10FFFF appends U+FFFD.
void appendUtf8(std::string& text, char32_t codePoint);

/// The number of code points, counting each ill-formed part as one.
std::size_t codePointCount(std::string_view text);

/// The code points of a text, for range-for loops: `for (char32_t c : CodePoints(text))`. The
/// iterator also tells the byte offset of the code point it stands on.
class CodePoints {
 public:
  class Iterator {
   public:
    using value_type = char32_t;
    using difference_type = std::ptrdiff_t;
    using iterator_concept = std::forward_iterator_tag;

    Iterator() = default;
    Iterator(std::string_view text, std::size_t offset) : text_(text), offset_(offset) {}

    char32_t operator*() const { return decodeCodePoint(text_, offset_).value; }
    Iterator& operator++() {
      offset_ += decodeCodePoint(text_, offset_).length;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const Iterator& other) const { return offset_ == other.offset_; }
    bool operator==(std::default_sentinel_t) const { return offset_ >= text_.size(); }

    /// The byte offset of the current code point.
    std::size_t offset() const { return offset_; }

   private:
    std::string_view text_;
    std::size_t offset_ = 0;
  };

  explicit CodePoints(std::string_view text) : text_(text) {}
  template <TemporaryString Text>
  explicit CodePoints(Text&&) = delete;

  Iterator begin() const { return {text_, 0}; }
  std::default_sentinel_t end() const { return {}; }

 private:
  std::string_view text_;
};

}  // namespace tessaryn
