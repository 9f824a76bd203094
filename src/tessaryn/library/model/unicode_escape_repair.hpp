#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tessaryn {

/// JSON text whose lone surrogate escapes were replaced, and how many were.
struct UnicodeEscapeRepair {
  std::string bytes;
  std::size_t replacements = 0;

  bool operator==(const UnicodeEscapeRepair&) const = default;
};

/// Replaces every "\u" escape of a lone UTF-16 surrogate in JSON bytes with "\ufffd", so that a
/// history whose writer cut a surrogate pair still parses. Escaped backslashes are never read as
/// the start of an escape; every other byte is copied as it is. Outside input of any kind is safe.
UnicodeEscapeRepair replacingInvalidUnicodeEscapes(std::string_view json);

}  // namespace tessaryn
