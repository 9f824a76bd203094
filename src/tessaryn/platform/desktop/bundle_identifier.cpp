#include "tessaryn/platform/desktop/bundle_identifier.hpp"

#include "tessaryn/foundation/text/unicode_properties.hpp"
#include "tessaryn/foundation/text/utf8.hpp"

namespace tessaryn::desktop {

bool isValidBundleIdentifier(std::string_view identifier) {
  if (identifier.empty() || identifier.size() > maximumBundleIdentifierBytes || !isValidUtf8(identifier)) return false;
  for (const char32_t codePoint : CodePoints(identifier)) {
    if (isWhitespace(codePoint) || isControl(codePoint)) return false;
  }
  return true;
}

}  // namespace tessaryn::desktop
