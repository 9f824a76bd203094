#pragma once

#include <boost/describe.hpp>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessaryn {

/// The document or conversation that captured text belongs to. The text reader fills all three
/// fields for every document root it finds; text blocks carry it under "documentContext".
struct ActivityDocumentContext {
  std::string id;
  std::string title;
  std::optional<std::string> locator;  ///< A normalised locator, when the document has an address.

  static constexpr std::size_t maximumIDCharacters = 200;
  static constexpr std::int64_t maximumTitleCharacters = 200;

  /// An ID of 1 to 200 characters, a title unchanged by the 200-character display cut and a
  /// locator that is absent or already normalised.
  bool isValid() const;

  /// Whether the application's windows show conversations rather than documents: one of the three
  /// chat applications, compared with the lower-cased bundle identifier.
  static bool isConversationApp(std::string_view bundleID);

  bool operator==(const ActivityDocumentContext&) const = default;
};
BOOST_DESCRIBE_STRUCT(ActivityDocumentContext, (), (id, title, locator))

}  // namespace tessaryn
