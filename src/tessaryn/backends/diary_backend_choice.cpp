// Belongs to local_summarizer.hpp: the back end that writes a diary, chosen by the request's narrative settings.

#include "tessaryn/activity/records/processing_failure.hpp"
#include "tessaryn/activity/synthesis/narrative_synthesis.hpp"
#include "tessaryn/backends/local_model_server.hpp"
#include "tessaryn/backends/local_summarizer.hpp"
#include "tessaryn/backends/on_device_model.hpp"
#include "tessaryn/backends/subscription_model.hpp"

namespace tessaryn::ActivityLocalSummarizer {
namespace {

ActivityDiaryResponse onDeviceNarrative(LanguageModel& model, const ActivityDiaryRequest& request,
                                        const std::stop_token& stop) {
  requireAvailable(model, stop);
  const auto fits = [&model](std::string_view prompt, const std::stop_token& callStop) {
    return fitsContext(model, prompt, callStop);
  };
  const auto write = [&model](std::string_view instructions, std::string_view prompt, const std::stop_token& callStop) {
    return writeNarrative(model, instructions, prompt, callStop);
  };
  const auto verify = [&model](std::string_view instructions, std::string_view prompt,
                               const std::stop_token& callStop) {
    return verifyNarrative(model, instructions, prompt, callStop);
  };
  return ActivityNarrativeSynthesis::synthesize(request, onDeviceNarrativeModel, fits, write, verify, stop);
}

// A ten-minute memory answers in the diary's own form, labelled with the settings it was made with.
ActivityDiaryResponse localServerMemory(const ActivityNarrativeSettings& settings, const ActivityDiaryRequest& request,
                                        const std::stop_token& stop) {
  ActivityLocalModelServer server(settings, false);
  if (request.level == ActivityDiaryLevel::day) return server.synthesizeDailyDiary(request, stop);
  auto response = ActivityDiaryResponse::make(request.revision, {});
  auto memory = server.synthesizeDiary(request, stop);
  response.modelCalls = memory.modelCalls;
  response.memory = std::move(memory);
  if (request.context) response.contextRevision = request.context->revision;
  response.model = settings.displayLabel();
  return response;
}

}  // namespace

ActivityDiaryResponse summarizeDiary(LanguageModel& model, const ActivityDiaryRequest& request,
                                     const std::stop_token& stop) {
  if (!request.narrative) return onDeviceNarrative(model, request, stop);
  const ActivityNarrativeSettings& settings = *request.narrative;
  if (!settings.isValid()) throw ActivityProcessingFailure(ActivityProcessingFailure::Code::modelUnavailable);
  if (settings.usesSubscription()) return ActivitySubscriptionModel(settings).synthesizeDiary(request, stop);
  if (settings.usesLocalServer()) return localServerMemory(settings, request, stop);
  return onDeviceNarrative(model, request, stop);
}

}  // namespace tessaryn::ActivityLocalSummarizer
