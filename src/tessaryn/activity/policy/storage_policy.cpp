#include "tessaryn/activity/policy/storage_policy.hpp"

#include "tessaryn/foundation/core/tessaryn_error.hpp"

namespace tessaryn {
namespace {

bool isWithin(std::int64_t value, std::int64_t lowest, std::int64_t highest) {
  return lowest <= value && value <= highest;
}

constexpr std::int64_t hoursPerDay = 24;

// Each retention tier keeps its records at least as long as the tier before it.
bool tiersAreOrdered(const ActivityStoragePolicy& policy) {
  return policy.detailDays * hoursPerDay >= policy.rawHours && policy.memoryDays >= policy.detailDays &&
         policy.dailyDays >= policy.memoryDays;
}

bool valuesAreInRange(const ActivityStoragePolicy& policy) {
  return isWithin(policy.rawHours, 1, 168) && isWithin(policy.detailDays, 1, 365) &&
         isWithin(policy.memoryDays, 1, 3650) && isWithin(policy.dailyDays, 30, 3650) &&
         ActivityStoragePolicy::budgetMiBRange.contains(policy.budgetMiB) && isWithin(policy.reserveMiB, 128, 8192) &&
         isWithin(policy.coalesceSeconds, 2, 60) && isWithin(policy.stableSeconds, 15, 120) &&
         isWithin(policy.modelSecondsPerHour, 30, 1800) && isWithin(policy.ocrSecondsPerHour, 10, 1800);
}

bool backlogThresholdsAreOrdered(const ActivityStoragePolicy& policy) {
  return policy.backlogSlowdown >= 5 && policy.backlogSlowdown < policy.backlogPause && policy.backlogPause <= 2000;
}

}  // namespace

void ActivityStoragePolicy::validate() const {
  // The range checks come first: with them in place the tier products cannot overflow.
  if (!valuesAreInRange(*this) || !tiersAreOrdered(*this) || !backlogThresholdsAreOrdered(*this)) {
    throw TessarynError::configuration("Activity retention or background budget is outside its supported range.");
  }
}

}  // namespace tessaryn
