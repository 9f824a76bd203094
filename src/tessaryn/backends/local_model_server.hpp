#pragma once

#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>

#include "tessaryn/activity/diary/diary_request.hpp"
#include "tessaryn/activity/diary/diary_response.hpp"
#include "tessaryn/activity/diary/memory_draft.hpp"
#include "tessaryn/activity/diary/memory_response.hpp"
#include "tessaryn/activity/policy/narrative_server_status.hpp"
#include "tessaryn/activity/policy/narrative_settings.hpp"
#include "tessaryn/foundation/json/value.hpp"
#include "tessaryn/foundation/os/environment.hpp"
#include "tessaryn/platform/language_model/local_model_exchange.hpp"

namespace tessaryn {

/// What the local model server client reads of its surroundings; tests hand in their own.
struct ActivityLocalModelServerSurroundings {
  /// Where `TESSARYN_NARRATIVE_DEBUG` is looked up.
  Environment environment = Environment::ofProcess();
  /// Where the debug lines go; by default standard error.
  std::function<void(std::string_view line)> writeDebugLine;
  /// The status probe answers within five seconds or counts as unreachable.
  LocalModelExchangeLimits probeLimits{.connectSeconds = 5, .silenceSeconds = 5, .totalSeconds = 5};
  /// A chat call has a minute to connect; the answer may then take as long as a slow model thinks.
  LocalModelExchangeLimits chatLimits{.connectSeconds = 60, .silenceSeconds = 600, .totalSeconds = 900};
};

/// The client of a model server with the "ollama" interface on a loopback address: a status probe
/// of its installed models, and chat calls that answer in the JSON of a schema. It never starts,
/// installs or configures the server, and what it sends never leaves this computer: only loopback
/// hosts, no proxy, no redirect followed.
///
/// One client serves one request, one call at a time; its counters only grow.
class ActivityLocalModelServer {
 public:
  static constexpr std::int64_t contextTokens = 65536;
  /// The output limit of every memory call.
  static constexpr std::int64_t memoryOutputTokens = 6000;

  /// Throws `ActivityProcessingFailure` (`modelUnavailable`) unless the settings are valid and
  /// name the local server. With `thinking` off every chat request asks the model not to think;
  /// with it on the server's own default applies.
  ActivityLocalModelServer(ActivityNarrativeSettings settings, bool thinking,
                           ActivityLocalModelServerSurroundings surroundings = {});

  /// The answer of "narrative-status" for every provider but the subscriptions: whether the server
  /// answers and has the model. Never throws: every problem is a sentence with `available` false.
  static ActivityNarrativeServerStatus status(const ActivityNarrativeSettings& settings, const std::stop_token& stop,
                                              const ActivityLocalModelServerSurroundings& surroundings = {});

  /// The model's answer text to one system and one user text, in the JSON of `schema`, with at most
  /// `maximumOutputTokens`.
  ///
  /// Throws `ActivityProcessingFailure`: `modelUnavailable` (no address, or the server does not
  /// know the model), `invalidResponse` (a reply over 4 MiB, not an object, or without a message),
  /// `contextLimit` (the answer was cut at the output limit), `helperFailed` (any other error the
  /// server reports, or a status outside 2xx); and passes on `HttpError` for a failed exchange,
  /// `json::DecodingError` for a reply that is not JSON, and `Cancelled`.
  std::string chat(std::string_view system, std::string_view user, const json::Value& schema,
                   std::int64_t maximumOutputTokens, const std::stop_token& stop);

  /// The address of `path` on the configured endpoint; throws `modelUnavailable` when there is none.
  std::string endpointURL(std::string_view path) const;

  /// The schema of every memory call (shared with the subscription back end).
  static const json::Value& memorySchema();

  /// One memory draft from the system and user texts. An answer that is not a draft is
  /// `invalidResponse`.
  ActivityMemoryDraft generateDraft(std::string_view system, std::string_view user, const std::stop_token& stop);
  /// The same for a day's slices, except that an answer that is not a draft passes the decoding
  /// error on, which the day's synthesis reports beside what it cached.
  ActivityMemoryDraft generateDailyDraft(std::string_view system, std::string_view user, const std::stop_token& stop);

  /// The memory of a ten-minute request.
  ActivityMemoryResponse synthesizeDiary(const ActivityDiaryRequest& request, const std::stop_token& stop);
  /// A slice of a day's memory.
  ActivityDiaryResponse synthesizeDailyDiary(const ActivityDiaryRequest& request, const std::stop_token& stop);

  const ActivityNarrativeSettings& settings() const { return settings_; }
  std::int64_t promptTokens() const { return promptTokens_; }
  std::int64_t outputTokens() const { return outputTokens_; }
  std::int64_t calls() const { return calls_; }

 private:
  std::string requestBody(std::string_view system, std::string_view user, const json::Value& schema,
                          std::int64_t maximumOutputTokens) const;
  LocalModelReply post(std::string body, const std::stop_token& stop) const;
  void count(const json::Value& reply, std::size_t userBytes);

  ActivityNarrativeSettings settings_;
  bool thinking_;
  ActivityLocalModelServerSurroundings surroundings_;
  std::int64_t promptTokens_ = 0;
  std::int64_t outputTokens_ = 0;
  std::int64_t calls_ = 0;
};

}  // namespace tessaryn
