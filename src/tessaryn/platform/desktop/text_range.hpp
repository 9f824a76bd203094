#pragma once

namespace tessaryn::desktop {

/// A range of an element's text counted in UTF-16 code units, as the text reader counts offsets.
struct TextRange {
  int location = 0;
  int length = 0;

  int end() const { return location + length; }
  bool operator==(const TextRange&) const = default;
};

}  // namespace tessaryn::desktop
