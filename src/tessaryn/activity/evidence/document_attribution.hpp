#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaryn/activity/evidence/observation_evidence.hpp"
#include "tessaryn/foundation/core/uuid.hpp"

namespace tessaryn {

/// Where a statement was seen, as far as the capture can tell: the label of its document or
/// conversation, that document's identity and the source references that name it.
struct ActivityStatementSource {
  std::string subject;
  std::optional<std::string> documentID{};
  std::vector<std::string> sourceReferenceIDs{};  ///< Sorted, at most 8, all from the observations given.

  bool operator==(const ActivityStatementSource&) const = default;
};

/// Attributes a statement to the document or conversation it was seen in. The attribution is
/// never taken as proof: every label says that the document is unverified.
namespace ActivityDocumentAttribution {

inline constexpr std::string_view unverifiedSource = "Source unverified";
inline constexpr std::string_view multipleSources = "Multiple visible sources · document unverified";
inline constexpr std::string_view documentSuffix = " · document unverified";
inline constexpr std::string_view conversationSuffix = " · conversation unverified";
/// A label with its suffix, like every title the summaries show.
inline constexpr std::int64_t maximumSubjectCharacters = 200;
inline constexpr std::size_t maximumReferenceIDs = 8;

/// The source of `text` among `observations`. The places that show it are the blocks named by
/// `sourceBlockIDs` when any of them is found, else every block that holds the trimmed text, and
/// for an observation without such a block its text or an interaction payload that holds it.
/// Each place belongs to a document: a block's document context; else the one observed document
/// (or, without one, the one embedded document) among its observation's source references; else
/// its window. No place gives "Source unverified" and two documents "Multiple visible sources ·
/// document unverified", both without document or references; one document gives its title cut
/// to fit the suffix, its identity (the document locator of a normalised address) and the sorted
/// IDs of the references that name it in the showing observations, at most 8.
ActivityStatementSource source(std::string_view text, const std::optional<std::vector<Uuid>>& sourceBlockIDs,
                               const ActivityObservationRefs& observations);

}  // namespace ActivityDocumentAttribution
}  // namespace tessaryn
