#pragma once

namespace tessaryn {

// Properties of single code points, from the Unicode character database. A character (a grapheme
// cluster) takes the properties of its first code point where a rule speaks of characters.

/// The White_Space property: tab to carriage return, space, U+0085, no-break spaces, the space
/// separators and the line and paragraph separators. Line breaks are white space too.
bool isWhitespace(char32_t codePoint);

/// A line break: U+000A to U+000D, U+0085, U+2028 and U+2029.
bool isNewline(char32_t codePoint);

bool isLetter(char32_t codePoint);        ///< General category L.
bool isMark(char32_t codePoint);          ///< General category M.
bool isNumber(char32_t codePoint);        ///< General category N: Nd, Nl and No.
bool isAlphanumeric(char32_t codePoint);  ///< General categories L, M and N.
bool isPunctuation(char32_t codePoint);   ///< General category P.
bool isControl(char32_t codePoint);       ///< General category Cc.
bool isFormat(char32_t codePoint);        ///< General category Cf.
/// Any numeric value at all (Numeric_Type other than None): digits, fractions, Roman numerals.
bool isNumeric(char32_t codePoint);
bool isLowercase(char32_t codePoint);  ///< The Lowercase property.
bool isUppercase(char32_t codePoint);  ///< The Uppercase property.
/// 0-9, a-f and A-F, and their full-width forms (the Hex_Digit property).
bool isHexDigit(char32_t codePoint);

}  // namespace tessaryn
