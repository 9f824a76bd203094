#pragma once

#include <boost/describe.hpp>
#include <optional>
#include <string>

namespace tessaryn {

/// The document or conversation that captured text belongs to. The text reader fills all three
/// fields for every document root it finds; text blocks carry it under "documentContext".
struct ActivityDocumentContext {
  std::string id;
  std::string title;
  std::optional<std::string> locator;  ///< A normalised locator, when the document has an address.

  bool operator==(const ActivityDocumentContext&) const = default;
};
BOOST_DESCRIBE_STRUCT(ActivityDocumentContext, (), (id, title, locator))

}  // namespace tessaryn
