#include "tessaryn/capture/read_budget.hpp"

#include <optional>
#include <utility>

#include "tessaryn/foundation/core/checked_number.hpp"

namespace tessaryn {

// The clock is read before the memory baseline, as the walk reads them.
ActivityReadBudget::ActivityReadBudget(const ActivityScanSafeguards& safeguards, std::stop_token stop,
                                       Measures measures)
    : safeguards_(safeguards),
      stop_(std::move(stop)),
      measures_(std::move(measures)),
      origin_{.uptime = measures_.uptime(), .residentMemory = measures_.residentMemory()},
      callDeadline_(Deadline::after(safeguards.seconds)) {}

namespace {

// Whether `resident` has grown from `origin` by no more than `maximumGrowth`; an unknown reading,
// like an unknown origin, stops nothing.
bool isWithin(std::optional<std::int64_t> resident, std::optional<std::int64_t> origin, std::int64_t maximumGrowth) {
  return !origin || !resident || saturatingSubtract(*resident, *origin) <= maximumGrowth;
}

}  // namespace

bool ActivityReadBudget::isWithinGrowth() const {
  if (!origin_.residentMemory) return true;
  return isWithin(residentMemory(), origin_.residentMemory, safeguards_.maximumResidentGrowth);
}

// The guard holds its own copy of the measure and the origin: a limit may be copied away from the
// budget.
desktop::CallLimit ActivityReadBudget::callLimit() const {
  return {.deadline = callDeadline_,
          .stop = stop_,
          .isWithinMemory = [measure = measures_.residentMemory, origin = origin_.residentMemory,
                             maximum = safeguards_.maximumResidentGrowth] {
            return !origin || !measure || isWithin(measure(), origin, maximum);
          }};
}

}  // namespace tessaryn
