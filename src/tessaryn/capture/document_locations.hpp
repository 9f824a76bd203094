#pragma once

#include <string>

#include "tessaryn/platform/desktop/element.hpp"

namespace tessaryn {

/// Where the reader found the address of a document: the element it asked, the attribute it read
/// ("AXDocument" for a window's own document, "AXURL" for a page or document inside it) and the
/// normalised locator it got. A later check reads the same attribute again and compares.
struct ActivityDocumentLocation {
  desktop::Element element;
  std::string attribute;
  std::string locator;

  bool operator==(const ActivityDocumentLocation&) const = default;
};

/// A document root met during a read, with the title it had then.
struct ActivityDocumentTitle {
  desktop::Element element;
  std::string title;

  bool operator==(const ActivityDocumentTitle&) const = default;
};

}  // namespace tessaryn
