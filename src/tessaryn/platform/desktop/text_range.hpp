#pragma once

#include <optional>
#include <string>

namespace tessaryn::desktop {

/// A range of an element's text counted in UTF-16 code units, as the text reader counts offsets.
struct TextRange {
  int location = 0;
  int length = 0;

  int end() const { return location + length; }
  bool operator==(const TextRange&) const = default;
};

/// The part of an element's text that shows, and that part's text; the text is absent when the
/// part is known but its text could not be read.
struct VisibleText {
  TextRange range;
  std::optional<std::string> text;
  /// The text was not fetched: reading it up to the end of the part would pass the limit of the
  /// question. Without the text, the range counts code points, which are as many UTF-16 units as
  /// the text holds or fewer.
  bool leftUnread = false;
  /// The application holds text there that could not be read: its answer was refused however it
  /// was asked, as a text of too many noncharacters is, was empty where the application counts
  /// characters, or a question about it had no answer in time. The range then counts code points; it
  /// is empty where not even where the text lies, or how long it is, was answered.
  bool unreadable = false;
  /// The range was cut where the application says nothing of which characters show, as at an
  /// ellipsis: from the characters' places, so the text is given but its visibility is inferred.
  bool inferred = false;

  bool operator==(const VisibleText&) const = default;
};

}  // namespace tessaryn::desktop
