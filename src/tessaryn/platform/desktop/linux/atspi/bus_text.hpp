#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessaryn::desktop::atspi {

/// The text of an element as an application gave it on the bus, and how the bus's offsets meet the
/// UTF-16 offsets of the text that the desktop hands on.
///
/// The bus counts code points. Gecko writes a U+FEFF after every character outside the Basic
/// Multilingual Plane, so that its code points count the same as UTF-16 units; that padding is no
/// part of the text. Of a padded text exactly one U+FEFF after each such character is dropped, so a
/// U+FEFF that the page itself holds stays. Offsets of the bus count the padding; offsets of the
/// text kept do not.
class BusText {
 public:
  /// `padded` when the application pads the characters outside the Basic Multilingual Plane. A
  /// text without padding is kept as given, not copied.
  BusText(std::string text, bool padded);

  /// The text without its padding.
  const std::string& text() const { return padded_ ? kept_ : bus_; }
  /// The same, taken out of a text that is no longer needed.
  std::string takeText() && { return std::move(padded_ ? kept_ : bus_); }
  /// The number of code points on the bus, padding included.
  int busLength() const { return busLength_; }
  /// The UTF-16 offset in `text()` of a bus offset; nothing past the end.
  std::optional<int> utf16At(int busOffset) const;
  /// The bus offset of a UTF-16 offset of `text()`, past the padding of a character that ends
  /// there; nothing past the end or inside a surrogate pair.
  std::optional<int> busOffsetAt(int utf16Offset) const;

 private:
  std::string bus_;
  std::string kept_;  // Only for a padded text.
  bool padded_;
  int busLength_ = 0;
};

/// Code points `start` to `end` of a text as the bus gave it, its padding counted as the bus counts
/// it; nothing when the text is shorter.
std::optional<std::string> codePointsOf(const std::string& text, int start, int end);

}  // namespace tessaryn::desktop::atspi
