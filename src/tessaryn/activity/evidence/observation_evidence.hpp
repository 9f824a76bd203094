#pragma once

#include <string>
#include <vector>

#include "tessaryn/activity/records/observation.hpp"
#include "tessaryn/foundation/core/uuid.hpp"

namespace tessaryn {

/// Observations picked out of a longer list without copying them. The pointers stay valid as long
/// as the list they were taken from is neither changed nor destroyed.
using ActivityObservationRefs = std::vector<const ActivityObservation*>;

/// Every observation of the list, in order.
ActivityObservationRefs referencesTo(const std::vector<ActivityObservation>& observations);

/// The observations whose `id` is among `ids`, in the order of the list; each at most once.
ActivityObservationRefs citedObservations(const std::vector<ActivityObservation>& observations,
                                          const std::vector<Uuid>& ids);

/// The same among observations already picked out.
ActivityObservationRefs citedObservations(const ActivityObservationRefs& observations, const std::vector<Uuid>& ids);

/// The texts of one observation that the evidence rules read again and again, worked out once.
struct ActivityObservationEvidence {
  const ActivityObservation* observation = nullptr;
  std::string cleanedText;      ///< `ActivityEvidenceQuality::cleanedText`.
  std::string interactionLine;  ///< `ActivityRecall::interactionLine`.

  static ActivityObservationEvidence of(const ActivityObservation& observation);
  static std::vector<ActivityObservationEvidence> of(const ActivityObservationRefs& observations);
};

}  // namespace tessaryn
