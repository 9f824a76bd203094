#include "tessaryn/capture/read_budget.hpp"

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

bool ActivityReadBudget::isWithinGrowth() const {
  if (!origin_.residentMemory) return true;
  const auto resident = residentMemory();
  return !resident || saturatingSubtract(*resident, *origin_.residentMemory) <= safeguards_.maximumResidentGrowth;
}

}  // namespace tessaryn
