#include "tessaryn/library/setup/app_termination_policy.hpp"

namespace tessaryn::AppTerminationPolicy {
namespace {

struct Refusal {
  bool (*holds)(const AppWorkInProgress&);
  std::string_view sentence;
};

// In the order they are tested, which is not the order of the inputs: the first that holds answers.
constexpr Refusal refusals[] = {
    {[](const AppWorkInProgress& work) { return work.recordingActive || work.recordingPending; },
     "A recording is in progress. Stop recording and wait for processing to finish before quitting."},
    {[](const AppWorkInProgress& work) { return work.recoveringRecordings; },
     "Saved recordings are being recovered. Wait for recovery to finish before quitting."},
    {[](const AppWorkInProgress& work) { return work.processingRecording; },
     "A recording is still processing. Wait for it to finish before quitting."},
    {[](const AppWorkInProgress& work) { return work.voiceSetupRunning; },
     "Voice setup is running. Finish or cancel it before quitting."},
    {[](const AppWorkInProgress& work) { return work.storageMaintenanceRunning; },
     "Storage maintenance is running. Wait for it to finish before quitting."},
    {[](const AppWorkInProgress& work) { return work.activityUnsaved; },
     "Activity observations have not been saved. Keep Tessaryn open and resolve the Activity error before quitting."},
};

}  // namespace

std::optional<std::string_view> quitRefusal(const AppWorkInProgress& work) {
  for (const auto& refusal : refusals) {
    if (refusal.holds(work)) return refusal.sentence;
  }
  return std::nullopt;
}

}  // namespace tessaryn::AppTerminationPolicy
