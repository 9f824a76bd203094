#include "tessaryn/foundation/text/case_mapping.hpp"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/uchar.h>

#include "tessaryn/foundation/text/icu_bridge.hpp"
#include "tessaryn/foundation/text/normalization.hpp"

namespace tessaryn {
namespace {

using icu_bridge::isAscii;
using icu_bridge::pieceOf;
using icu_bridge::throwIfFailed;

/// The root locale: mappings without the rules of Turkish, Lithuanian or Greek.
constexpr const char* rootLocale = "";

constexpr std::string_view capitalSigma = "\u03A3";
constexpr std::string_view smallSigma = "\u03C3";

char asciiLower(char byte) { return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte + ('a' - 'A')) : byte; }
char asciiUpper(char byte) { return byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - ('a' - 'A')) : byte; }

std::string mappedAscii(std::string_view text, char (*map)(char)) {
  std::string result(text);
  for (char& byte : result) byte = map(byte);
  return result;
}

void appendLowercased(std::string& result, std::string_view text) {
  icu::StringByteSink<std::string> sink(&result);
  UErrorCode status = U_ZERO_ERROR;
  icu::CaseMap::utf8ToLower(rootLocale, 0, pieceOf(text), sink, nullptr, status);
  throwIfFailed(status, "Lower-casing a text");
}

}  // namespace

std::string lowercased(std::string_view text) {
  if (isAscii(text)) return mappedAscii(text, asciiLower);
  // ICU gives a capital sigma its final form at the end of a word; mapping each code point on its own
  // means the plain small sigma everywhere, so the sigmas are mapped here and the rest by ICU.
  std::string result;
  result.reserve(text.size());
  std::size_t start = 0;
  for (std::size_t sigma = text.find(capitalSigma); sigma != std::string_view::npos;
       sigma = text.find(capitalSigma, start)) {
    appendLowercased(result, text.substr(start, sigma - start));
    result.append(smallSigma);
    start = sigma + capitalSigma.size();
  }
  appendLowercased(result, text.substr(start));
  return result;
}

std::string uppercased(std::string_view text) {
  if (isAscii(text)) return mappedAscii(text, asciiUpper);
  std::string result;
  result.reserve(text.size());
  icu::StringByteSink<std::string> sink(&result);
  UErrorCode status = U_ZERO_ERROR;
  icu::CaseMap::utf8ToUpper(rootLocale, 0, pieceOf(text), sink, nullptr, status);
  throwIfFailed(status, "Upper-casing a text");
  return result;
}

std::string caseFolded(std::string_view text) {
  if (isAscii(text)) return mappedAscii(text, asciiLower);
  std::string result;
  result.reserve(text.size());
  icu::StringByteSink<std::string> sink(&result);
  UErrorCode status = U_ZERO_ERROR;
  icu::CaseMap::utf8Fold(U_FOLD_CASE_DEFAULT, pieceOf(text), sink, nullptr, status);
  throwIfFailed(status, "Case folding a text");
  return result;
}

std::string comparisonKey(std::string_view text) {
  if (isAscii(text)) return mappedAscii(text, asciiLower);
  // Unicode's canonical caseless match: decompose first, since folding can undo a composition.
  return nfc(caseFolded(nfd(text)));
}

bool equalsIgnoringCase(std::string_view first, std::string_view second) {
  return comparisonKey(first) == comparisonKey(second);
}

bool containsIgnoringCase(std::string_view text, std::string_view part) {
  return comparisonKey(text).find(comparisonKey(part)) != std::string::npos;
}

std::strong_ordering compareIgnoringCase(std::string_view first, std::string_view second) {
  // UTF-8 bytes compare in the order of their code points.
  return comparisonKey(first) <=> comparisonKey(second);
}

}  // namespace tessaryn
