#pragma once

#include <unicode/stringpiece.h>
#include <unicode/utypes.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "tessaryn/foundation/text/text_error.hpp"

namespace tessaryn::icu_bridge {

// What the files of this folder share when they hand text to ICU. Not for use outside it.

/// Throws a `TextError` that names the operation when ICU reports a failure.
inline void throwIfFailed(UErrorCode status, const char* operation) {
  if (U_FAILURE(status)) throw TextError(std::string(operation) + " failed: " + u_errorName(status) + ".");
}

/// ICU counts in 32-bit integers; a longer text is refused rather than cut short.
inline icu::StringPiece pieceOf(std::string_view text) {
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) {
    throw TextError("The text is too long for the Unicode library.");
  }
  return {text.data(), static_cast<int32_t>(text.size())};
}

inline bool isAscii(std::string_view text) {
  for (const char byte : text) {
    if (static_cast<unsigned char>(byte) >= 0x80) return false;
  }
  return true;
}

}  // namespace tessaryn::icu_bridge
