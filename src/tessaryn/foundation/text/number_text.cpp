#include "tessaryn/foundation/text/number_text.hpp"

#include <locale.h>

#include <cstdlib>
#include <string>

namespace tessaryn {
namespace {

locale_t cLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
  return locale;
}

// strtod skips white space before the number; the whole text must be the number.
bool hasCWhiteSpace(std::string_view text) {
  for (const char character : text) {
    if (character == ' ' || (character >= '\t' && character <= '\r')) return true;
  }
  return false;
}

}  // namespace

std::optional<double> wholeNumber(std::string_view text) {
  if (text.empty() || hasCWhiteSpace(text)) return std::nullopt;
  const std::string terminated(text);  // strtod reads up to a NUL; one inside the text stops it early
  char* end = nullptr;
  const double value = strtod_l(terminated.c_str(), &end, cLocale());
  if (end != terminated.c_str() + terminated.size()) return std::nullopt;
  return value;
}

}  // namespace tessaryn
