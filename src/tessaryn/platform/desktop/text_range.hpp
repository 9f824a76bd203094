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

  bool operator==(const VisibleText&) const = default;
};

}  // namespace tessaryn::desktop
