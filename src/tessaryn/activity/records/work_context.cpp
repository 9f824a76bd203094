#include "tessaryn/activity/records/work_context.hpp"

#include <cmath>

#include "tessaryn/foundation/text/graphemes.hpp"

namespace tessaryn {
namespace {

bool hasCharacters(std::string_view text, std::int64_t minimum, std::int64_t maximum) {
  const std::size_t count = characterCount(text);
  return count >= static_cast<std::size_t>(minimum) && count <= static_cast<std::size_t>(maximum);
}

bool isFinite(Date date) { return std::isfinite(date.secondsSince1970()); }

template <class List>
bool holds(const List& list, std::size_t minimum, std::size_t maximum) {
  return list.size() >= minimum && list.size() <= maximum;
}

}  // namespace

bool ActivityWorkContext::isValid() const {
  const bool textsFit =
      hasCharacters(id, 1, maximumIDCharacters) && hasCharacters(text, minimumTextCharacters, maximumTextCharacters) &&
      hasCharacters(subject, 0, maximumSubjectCharacters) && hasCharacters(appID, 1, maximumAppIDCharacters) &&
      (!documentID || hasCharacters(*documentID, 0, maximumDocumentIDCharacters));
  const bool isRequestOrQuestion = role == ActivityWorkRole::request || role == ActivityWorkRole::question;
  const bool timesAreOrdered = isFinite(observedAt) && isFinite(lastObservedAt) && observedAt <= lastObservedAt;
  const bool listsFit = holds(observationIDs, 1, maximumObservationIDs) && holds(blockIDs, 1, maximumBlockIDs) &&
                        holds(sourceReferenceIDs, 0, maximumReferenceIDs) &&
                        holds(discoveryReferenceIDs, 0, maximumReferenceIDs);
  return textsFit && isRequestOrQuestion && timesAreOrdered && listsFit;
}

}  // namespace tessaryn
