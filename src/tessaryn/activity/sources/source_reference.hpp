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

  // --- Building ---

  /// A reference for one sighting: the app ID cut to 255 characters, the title display-truncated
  /// to 200, the locator kept as given (callers pass a normalised one or none), both times the
  /// sighting's, the first 8 observation IDs, the ID made from kind, app ID and locator (else
  /// title), and the role derived from the locator.
  static ActivitySourceReference make(Kind kind, std::string_view appID, std::string_view title,
                                      std::optional<std::string> locator, Date observedAt,
                                      std::vector<Uuid> observationIDs);

  /// The references of one capture: one per distinct acceptable locator, in the order given and
  /// at most 4, titled by the window title (else "Observed document"); when no locator is
  /// acceptable and the title is not blank, one search hint named by the title; else none.
  static std::vector<ActivitySourceReference> observedDocuments(std::string_view appID, std::string_view title,
                                                                const std::vector<std::string>& locators,
                                                                Date observedAt, const Uuid& observationID);

  /// The same references ordered for people: documents, then embedded content, then search
  /// hints, then application interface locations, each rank by `id`. Roles are derived from the
  /// locators, whatever is stored.
  static std::vector<ActivitySourceReference> sortedForDisplay(std::vector<ActivitySourceReference> references);

  LocationRole derivedLocationRole() const { return locationRoleForLocator(locator); }
  /// A copy whose stored role is the derived one.
  ActivitySourceReference withDerivedLocationRole() const;

  // --- Checking ---

  /// Whether the reference is one this system could have made: an app ID of 1 to 255 bytes
  /// without white space, a non-empty title unchanged by the display cut, finite ordered times, at
  /// most 8 observation IDs, the ID its identity gives, a normalised locator of its kind ("http"
  /// for web, "file:" for file, none for a search hint) and no role but the derived one.
  bool isValid() const;

  /// The merged list, when every reference and every merged one is valid and no two merged ones
  /// share an ID. Throws `TessarynError::configuration` with "Activity source references are
  /// invalid." or "Activity source references are invalid or conflicting.".
  static std::vector<ActivitySourceReference> validate(const std::vector<ActivitySourceReference>& references);

  // --- Locators ---

  /// The address in the form a reference may store, or nothing when it is refused: only http,
  /// https and file; no user or password; no fragment; a lower-case scheme and host; only the
  /// identifying query items (id, documentID, messageID, threadID, conversationID, pageID, p, v)
  /// with plain values, sorted; file addresses on this machine only, without a query; and no
  /// one-time or account pages (password resets, verification, sign-in, invitations, magic links,
  /// unsubscribing). At most 4096 bytes in and 768 out.
  static std::optional<std::string> normalizedLocator(std::string_view locator);

  /// Where a locator sits relative to the user's work: inside an application bundle or the
  /// assistant's own interface, inside an assistant's artifact frame, a document, or (with no
  /// parsable locator) a title to search for.
  static LocationRole locationRoleForLocator(const std::optional<std::string>& locator);

  /// "claude-artifact:" and the artifact's UUID in lower case for the assistant's artifact page
  /// and for the frame that shows the same artifact; any other locator unchanged.
  static std::string documentLocator(std::string_view locator);

  /// Both are normalised locators of the same document.
  static bool sameDocument(std::string_view first, std::string_view second);

  bool operator==(const ActivitySourceReference&) const = default;
};
BOOST_DESCRIBE_STRUCT(ActivitySourceReference, (),
                      (locationRole, id, kind, appID, title, locator, firstObservedAt, lastObservedAt, observationIDs))

}  // namespace tessaryn
