#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "tessaryn/activity/diary/diary_request.hpp"
#include "tessaryn/activity/diary/diary_response.hpp"
#include "tessaryn/activity/diary/memory_draft.hpp"
#include "tessaryn/activity/policy/narrative_server_status.hpp"
#include "tessaryn/activity/policy/narrative_settings.hpp"
#include "tessaryn/backends/subscription_process.hpp"
#include "tessaryn/foundation/json/value.hpp"

namespace tessaryn {

/// What the subscription back end reads of the machine; tests hand in their own.
struct ActivitySubscriptionSurroundings {
  ActivitySubscriptionProcess::Surroundings process;
  /// Where the agent is looked for; absent: `ActivitySubscriptionModel::searchFolders`.
  std::optional<std::vector<std::filesystem::path>> searchFolders;
  double signInTimeoutSeconds = 10.0;
  double generationTimeoutSeconds = 600.0;
};

/// The back end that lends the user's own subscription of a command-line agent to the memory
/// synthesis: `claude` for "claude-subscription", `codex` for "chatgpt-subscription". Every
/// generation finds the agent and checks its sign-in again, then runs it once, locked down: no
/// tools, no settings of the user's, no session kept, the prompt on standard input, a schema for the
/// answer, and a private folder of its own that is removed before the generation returns.
class ActivitySubscriptionModel {
 public:
  /// The sign-in method that `claude` reports for a subscription account (not an API key).
  static constexpr std::string_view claudeSubscriptionSignIn = "claude.ai";
  /// The line that `codex` prints when it is signed in with a subscription account.
  static constexpr std::string_view codexSubscriptionSignIn = "Logged in using ChatGPT";

  /// The largest answer file that `codex` may leave.
  static constexpr std::size_t answerFileLimit = 2097152;

  /// Throws `ActivityProcessingFailure` (`subscriptionUnavailable`) unless `accepts(settings)`.
  explicit ActivitySubscriptionModel(ActivityNarrativeSettings settings,
                                     ActivitySubscriptionSurroundings surroundings = {});

  /// Valid settings of a subscription provider whose model cannot be taken for an option (it does
  /// not begin with "-").
  static bool accepts(const ActivityNarrativeSettings& settings);

  /// ".local/bin" of the home folder, "/opt/homebrew/bin", "/usr/local/bin", then the absolute
  /// entries of PATH in order.
  static std::vector<std::filesystem::path> searchFolders(const Environment& environment);

  /// The first executable `claude` or `codex` (by provider) in `folders`, or nothing.
  static std::optional<std::filesystem::path> findExecutable(const ActivityNarrativeSettings& settings,
                                                             std::span<const std::filesystem::path> folders);

  /// Returns when the agent says it is signed in with a subscription account. Throws
  /// `subscriptionUnavailable` when it is not (or says so in any other form), and passes on the
  /// run's failures (`timedOut`, `subscriptionFailed`, a start error, `Cancelled`).
  static void checkSignIn(std::string_view provider, const std::filesystem::path& executable,
                          const std::stop_token& stop, const ActivitySubscriptionSurroundings& surroundings = {});

  /// The answer of "narrative-status" for a subscription provider. Never throws: a probe that fails
  /// in any way, cancellation included, is reported as a sign-in that could not be verified.
  static ActivityNarrativeServerStatus status(const ActivityNarrativeSettings& settings, const std::stop_token& stop,
                                              const ActivitySubscriptionSurroundings& surroundings = {});

  /// One memory draft: finds the agent (`subscriptionUnavailable` when there is none), checks its
  /// sign-in, then `run`. The generation that the memory synthesis is given.
  ActivityMemoryDraft generateDraft(std::string_view instructions, std::string_view prompt,
                                    const std::stop_token& stop) const;

  /// One generation by the agent at `executable`, in a private folder that is gone when this
  /// returns or throws. Throws `timedOut`, `subscriptionFailed` (a failed run or an answer that is
  /// not a success), `invalidResponse` (an answer that is not a draft), the file system's error
  /// when `codex` left no readable answer file, and `Cancelled`.
  ActivityMemoryDraft run(const std::filesystem::path& executable, std::string_view instructions,
                          std::string_view prompt, const std::stop_token& stop) const;

  /// The agent's whole argument list. `schemaArgument` is the schema's text for `claude` and the
  /// schema file's path for `codex`; `answerFile` is used by `codex` only.
  static std::vector<std::string> arguments(std::string_view provider, std::string_view model,
                                            std::string_view schemaArgument, const std::filesystem::path& answerFile);

  /// `schema` with every object that has properties closed: "additionalProperties" false and all
  /// its property names, sorted, as "required". Array items are rewritten the same way.
  static json::Value schemaForCLI(const json::Value& schema);

  /// A day's slice or a ten-minute memory, written by the agent.
  ActivityDiaryResponse synthesizeDiary(const ActivityDiaryRequest& request, const std::stop_token& stop) const;

  /// The key digest of cached day packets, the same as the local model server's.
  static std::string packetKeyDigest(std::string_view keyText);

  const ActivityNarrativeSettings& settings() const { return settings_; }

 private:
  std::vector<std::filesystem::path> foldersToSearch() const;

  ActivityNarrativeSettings settings_;
  ActivitySubscriptionSurroundings surroundings_;
};

}  // namespace tessaryn
