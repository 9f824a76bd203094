#include "tessaryn/library/search/search_compaction_schedule.hpp"

namespace tessaryn::SearchCompactionSchedule {

bool isDue(bool first, bool second, bool blocking, double firstSeconds, double secondSeconds, double thirdSeconds) {
  // Comparisons with a NaN are false, so a duration that is not a number is never long enough.
  const bool waitedLongEnough =
      firstSeconds >= firstWaitSeconds && secondSeconds >= secondWaitSeconds && thirdSeconds >= thirdWaitSeconds;
  return first && second && !blocking && waitedLongEnough;
}

}  // namespace tessaryn::SearchCompactionSchedule
