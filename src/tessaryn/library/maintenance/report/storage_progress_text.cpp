#include "tessaryn/library/maintenance/report/storage_progress_text.hpp"

#include <fmt/format.h>

#include <locale>
#include <stdexcept>

namespace tessaryn {

namespace {

std::locale userLocale() {
  try {
    return std::locale("");
  } catch (const std::runtime_error&) {
    return std::locale::classic();
  }
}

}  // namespace

std::string groupedNumber(std::size_t count) {
  static const std::locale locale = userLocale();
  return fmt::format(locale, "{:L}", count);
}

}  // namespace tessaryn
