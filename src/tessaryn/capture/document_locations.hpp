#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tessaryn/capture/element_access.hpp"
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

namespace ActivityTextReader {

/// The attribute of a window that holds its document, and of a page or document that holds its
/// address. On this desktop both are read from the element's document address.
inline constexpr std::string_view windowDocumentAttribute = "AXDocument";
inline constexpr std::string_view documentAddressAttribute = "AXURL";

/// The normalised locator of a document from the text of `attribute`: a path that the window's
/// document attribute gives becomes a file address; nothing when the normaliser refuses it.
std::optional<std::string> documentLocator(const std::optional<std::string>& value, std::string_view attribute);

/// How many documents inside a window one read looks up the address of.
inline constexpr int maximumDocumentLookups = 7;

/// Whether the read's look at a node makes it a document root: a visible web area or document
/// that is not excluded. A root gets a document context of its own (see `documentContext`), which
/// everything below it inherits.
bool isDocumentRoot(const NodeInspection& inspection, const Node& node);

/// The address of a document root from the text of its address, read as a page's address and
/// then as a window's document: the attribute it counts as, and the normalised locator.
struct LocatedDocument {
  std::string_view attribute;
  std::string locator;
};
std::optional<LocatedDocument> locatedDocument(const std::optional<std::string>& value);

/// The document context of a root with this title and locator: "pid:element hash" as its ID.
ActivityDocumentContext documentContext(std::int32_t pid, const desktop::Element& root, std::string_view title,
                                        const std::optional<std::string>& locator);

}  // namespace ActivityTextReader
}  // namespace tessaryn
