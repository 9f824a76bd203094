#include "tessaryn/foundation/text/unicode_properties.hpp"

#include <unicode/uchar.h>

#include <cstdint>

namespace tessaryn {
namespace {

bool hasCategory(char32_t codePoint, std::uint32_t mask) {
  return (U_GET_GC_MASK(static_cast<UChar32>(codePoint)) & mask) != 0;
}

bool hasProperty(char32_t codePoint, UProperty property) {
  return u_hasBinaryProperty(static_cast<UChar32>(codePoint), property) != 0;
}

}  // namespace

bool isWhitespace(char32_t codePoint) {
  if (codePoint < 0x80) return codePoint == ' ' || (codePoint >= 0x09 && codePoint <= 0x0D);
  switch (codePoint) {
    case 0x0085:
    case 0x00A0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return codePoint >= 0x2000 && codePoint <= 0x200A;
  }
}

bool isNewline(char32_t codePoint) {
  return (codePoint >= 0x0A && codePoint <= 0x0D) || codePoint == 0x0085 || codePoint == 0x2028 || codePoint == 0x2029;
}

bool isLetter(char32_t codePoint) { return hasCategory(codePoint, U_GC_L_MASK); }
bool isMark(char32_t codePoint) { return hasCategory(codePoint, U_GC_M_MASK); }
bool isNumber(char32_t codePoint) { return hasCategory(codePoint, U_GC_N_MASK); }
bool isAlphanumeric(char32_t codePoint) { return hasCategory(codePoint, U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK); }
bool isPunctuation(char32_t codePoint) { return hasCategory(codePoint, U_GC_P_MASK); }
bool isControl(char32_t codePoint) { return hasCategory(codePoint, U_GC_CC_MASK); }
bool isFormat(char32_t codePoint) { return hasCategory(codePoint, U_GC_CF_MASK); }

bool isNumeric(char32_t codePoint) {
  return u_getIntPropertyValue(static_cast<UChar32>(codePoint), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool isLowercase(char32_t codePoint) { return hasProperty(codePoint, UCHAR_LOWERCASE); }
bool isUppercase(char32_t codePoint) { return hasProperty(codePoint, UCHAR_UPPERCASE); }
bool isHexDigit(char32_t codePoint) { return hasProperty(codePoint, UCHAR_HEX_DIGIT); }

}  // namespace tessaryn
