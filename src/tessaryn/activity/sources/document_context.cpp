#include "tessaryn/activity/sources/document_context.hpp"

#include "tessaryn/activity/sources/source_reference.hpp"
#include "tessaryn/activity/text/display_text.hpp"
#include "tessaryn/foundation/text/graphemes.hpp"

namespace tessaryn {

bool ActivityDocumentContext::isValid() const {
  if (id.empty() || hasMoreCharactersThan(id, maximumIDCharacters)) return false;
  if (ActivityDisplayText::truncate(title, maximumTitleCharacters) != title) return false;
  return !locator || ActivitySourceReference::normalizedLocator(*locator) == *locator;
}

}  // namespace tessaryn
