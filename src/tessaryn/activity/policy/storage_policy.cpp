#include "tessaryn/activity/policy/storage_policy.hpp"

#include <algorithm>
#include <boost/describe.hpp>
#include <optional>

#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/json/coding.hpp"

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

// The stored form, in which every key may be missing or null.
struct StoredStoragePolicy {
  std::optional<std::int64_t> rawHours;
  std::optional<std::int64_t> detailDays;
  std::optional<std::int64_t> memoryDays;
  std::optional<std::int64_t> dailyDays;
  std::optional<std::int64_t> budgetMiB;
  std::optional<std::int64_t> reserveMiB;
  std::optional<std::int64_t> coalesceSeconds;
  std::optional<std::int64_t> stableSeconds;
  std::optional<std::int64_t> modelSecondsPerHour;
  std::optional<std::int64_t> ocrSecondsPerHour;
  std::optional<std::int64_t> backlogSlowdown;
  std::optional<std::int64_t> backlogPause;
};
BOOST_DESCRIBE_STRUCT(StoredStoragePolicy, (),
                      (rawHours, detailDays, memoryDays, dailyDays, budgetMiB, reserveMiB, coalesceSeconds,
                       stableSeconds, modelSecondsPerHour, ocrSecondsPerHour, backlogSlowdown, backlogPause))

// Memories are kept 90 days where the detail and daily tiers allow it, and never less than details.
constexpr std::int64_t preferredMemoryDays = 90;

std::int64_t derivedMemoryDays(std::int64_t detailDays, std::int64_t dailyDays) {
  return std::max(detailDays, std::min(dailyDays, preferredMemoryDays));
}

}  // namespace

void writeJSON(json::Value& out, const ActivityStoragePolicy& policy) {
  out = json::toValue(StoredStoragePolicy{policy.rawHours, policy.detailDays, policy.memoryDays, policy.dailyDays,
                                          policy.budgetMiB, policy.reserveMiB, policy.coalesceSeconds,
                                          policy.stableSeconds, policy.modelSecondsPerHour, policy.ocrSecondsPerHour,
                                          policy.backlogSlowdown, policy.backlogPause});
}

void readJSON(const json::Value& in, ActivityStoragePolicy& policy) {
  const auto stored = json::fromValue<StoredStoragePolicy>(in);
  const ActivityStoragePolicy defaults;
  policy.rawHours = stored.rawHours.value_or(defaults.rawHours);
  policy.detailDays = stored.detailDays.value_or(defaults.detailDays);
  policy.dailyDays = stored.dailyDays.value_or(defaults.dailyDays);
  policy.budgetMiB = stored.budgetMiB.value_or(defaults.budgetMiB);
  policy.reserveMiB = stored.reserveMiB.value_or(defaults.reserveMiB);
  policy.coalesceSeconds = stored.coalesceSeconds.value_or(defaults.coalesceSeconds);
  policy.stableSeconds = stored.stableSeconds.value_or(defaults.stableSeconds);
  policy.modelSecondsPerHour = stored.modelSecondsPerHour.value_or(defaults.modelSecondsPerHour);
  policy.ocrSecondsPerHour = stored.ocrSecondsPerHour.value_or(defaults.ocrSecondsPerHour);
  policy.backlogSlowdown = stored.backlogSlowdown.value_or(defaults.backlogSlowdown);
  policy.backlogPause = stored.backlogPause.value_or(defaults.backlogPause);
  // Last, since it follows the two tiers just read.
  policy.memoryDays = stored.memoryDays.value_or(derivedMemoryDays(policy.detailDays, policy.dailyDays));
}

void ActivityStoragePolicy::validate() const {
  // The range checks come first: with them in place the tier products cannot overflow.
  if (!valuesAreInRange(*this) || !tiersAreOrdered(*this) || !backlogThresholdsAreOrdered(*this)) {
    throw TessarynError::configuration("Activity retention or background budget is outside its supported range.");
  }
}

}  // namespace tessaryn
