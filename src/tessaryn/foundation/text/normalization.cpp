#include "tessaryn/foundation/text/normalization.hpp"

#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>

#include "tessaryn/foundation/text/icu_bridge.hpp"

namespace tessaryn {
namespace {

using icu_bridge::isAscii;
using icu_bridge::pieceOf;
using icu_bridge::throwIfFailed;

const icu::Normalizer2& nfcNormalizer() {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
  throwIfFailed(status, "Loading the NFC tables");
  return *normalizer;
}

const icu::Normalizer2& nfdNormalizer() {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* normalizer = icu::Normalizer2::getNFDInstance(status);
  throwIfFailed(status, "Loading the NFD tables");
  return *normalizer;
}

std::string normalized(const icu::Normalizer2& normalizer, std::string_view text) {
  std::string result;
  result.reserve(text.size());
  icu::StringByteSink<std::string> sink(&result);
  UErrorCode status = U_ZERO_ERROR;
  normalizer.normalizeUTF8(0, pieceOf(text), sink, nullptr, status);
  throwIfFailed(status, "Normalising a text");
  return result;
}

}  // namespace

// ASCII is the same in every normalisation form, and it is most of what passes through here.

std::string nfc(std::string_view text) {
  if (isAscii(text)) return std::string(text);
  return normalized(nfcNormalizer(), text);
}

bool isNfc(std::string_view text) {
  if (isAscii(text)) return true;
  UErrorCode status = U_ZERO_ERROR;
  const bool result = nfcNormalizer().isNormalizedUTF8(pieceOf(text), status);
  throwIfFailed(status, "Checking the normalisation of a text");
  return result;
}

std::strong_ordering compareInNfc(std::string_view first, std::string_view second) {
  // UTF-8 bytes sort as their code points do, so ASCII and texts already in NFC compare as they are.
  if (isAscii(first) && isAscii(second)) return first.compare(second) <=> 0;
  const std::strong_ordering byForm = nfc(first).compare(nfc(second)) <=> 0;
  if (byForm != std::strong_ordering::equal) return byForm;
  return first.compare(second) <=> 0;
}

std::string nfd(std::string_view text) {
  if (isAscii(text)) return std::string(text);
  return normalized(nfdNormalizer(), text);
}

}  // namespace tessaryn
