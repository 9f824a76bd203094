#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tessaryn/capture/element_access.hpp"
#include "tessaryn/platform/desktop/element.hpp"

namespace tessaryn {

struct ActivityReadState;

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

/// The node's inspection, made once per element and read. A visible web area or document that
/// is not excluded is a document root: it gets a document context of its own (an ID, its title
/// and, for the first 7 roots of a read, its address), which everything below it inherits, and
/// its address and title are kept in the read state.
NodeInspection documentInspection(ActivityReadState& state, const Node& node);

/// The document context of a root with this title and locator: "pid:element hash" as its ID.
ActivityDocumentContext documentContext(std::int32_t pid, const desktop::Element& root, std::string_view title,
                                        const std::optional<std::string>& locator);

}  // namespace ActivityTextReader
}  // namespace tessaryn
