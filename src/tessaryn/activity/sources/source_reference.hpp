#pragma once

#include <boost/describe.hpp>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/foundation/core/uuid.hpp"

namespace tessaryn {

/// A normalised source of captured text: a web page, a local file, or a title that a user could
/// search for when no address is known. Its `id` is a pure function of kind, application and
/// locator (or title), so one source has the same ID in every observation, segment and process.
struct ActivitySourceReference {
  enum class Kind { web, file, searchHint };
  BOOST_DESCRIBE_NESTED_ENUM(Kind, web, file, searchHint)

  /// Where the source sits relative to the user's work; always derivable from the locator.
  enum class LocationRole { observedDocument, embeddedContext, applicationContext, titleSearchHint };
  BOOST_DESCRIBE_NESTED_ENUM(LocationRole, observedDocument, embeddedContext, applicationContext, titleSearchHint)

  std::optional<LocationRole> locationRole;
  std::string id;
  Kind kind = Kind::web;
  std::string appID;  ///< Bundle identifier of the application that showed the source.
  std::string title;
  std::optional<std::string> locator;  ///< The normalised address; absent for search hints.
  Date firstObservedAt;
  Date lastObservedAt;
  std::vector<Uuid> observationIDs;

  static constexpr std::int64_t maximumAppIDCharacters = 255;
  static constexpr std::int64_t maximumTitleCharacters = 200;
  static constexpr std::size_t maximumObservationIDs = 8;
  /// One capture yields at most this many observed-document references.
  static constexpr std::size_t maximumObservedDocuments = 4;
  static constexpr std::string_view observedDocumentTitle = "Observed document";

  /// "src-", then two 64-bit hashes in lower-case hexadecimal of the identity text of the kind,
  /// the app ID and the locator or title.
  static std::string makeID(Kind kind, std::string_view appID, std::string_view locatorOrTitle);

  /// The kind's name, the app ID and the locator (else the title), joined by line feeds: the text
  /// the ID is hashed from, and what makes two references the same source.
  std::string identityKey() const;

  /// One reference per identity key, sorted by `id`. A repeated source widens the first one's
  /// times, takes the title of the latest sighting and unites the observation IDs (the last 8 in
  /// upper-case text order). Accepts any input and never fails.
  static std::vector<ActivitySourceReference> merged(const std::vector<ActivitySourceReference>& references);

  bool operator==(const ActivitySourceReference&) const = default;
};
BOOST_DESCRIBE_STRUCT(ActivitySourceReference, (),
                      (locationRole, id, kind, appID, title, locator, firstObservedAt, lastObservedAt, observationIDs))

}  // namespace tessaryn
