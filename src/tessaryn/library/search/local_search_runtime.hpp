#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaryn/foundation/json/value.hpp"
#include "tessaryn/foundation/os/environment.hpp"
#include "tessaryn/foundation/os/process_environment.hpp"
#include "tessaryn/library/model/transcript_search_anchor.hpp"
#include "tessaryn/library/model/transcript_search_config.hpp"
#include "tessaryn/library/model/transcript_search_query.hpp"
#include "tessaryn/library/model/transcript_search_response.hpp"
#include "tessaryn/library/model/transcript_search_status.hpp"
#include "tessaryn/library/search/core_resources.hpp"

/// Runs the separately installed local search add-on: its own Node.js runtime runs the adapter
/// script once per operation, with one JSON request on standard input and one JSON reply on
/// standard output. Nothing is kept from one call to the next, and calls may run side by side.
///
/// Every refusal is a `TessarynError` (configuration) with one sentence for people; the adapter's
/// own failures arrive with the adapter's sentence.
namespace tessaryn::LocalSearchRuntime {

/// The version of the search package that the add-on installs.
inline constexpr std::string_view version = "2.8.3";
/// The most bytes of standard output a run may leave; one more fails the run.
inline constexpr std::size_t outputLimit = 16'777'216;
/// Time limits of one adapter run: index updates and compaction may take long, the rest may not.
inline constexpr double operationSeconds = 120;
inline constexpr double maintenanceSeconds = 7200;

/// "addons/local-search" in the product support folder.
std::filesystem::path addonDirectory(const Environment& environment = Environment::ofProcess());
/// The settings' `nodePath`, else the add-on's "runtime/bin/node". Nothing is checked on disk.
std::filesystem::path nodeURL(const TranscriptSearchConfig& config,
                              const Environment& environment = Environment::ofProcess());
/// The settings' `modulePath`, else the add-on folder, which holds the search package.
std::filesystem::path moduleURL(const TranscriptSearchConfig& config,
                                const Environment& environment = Environment::ofProcess());
/// The adapter script; fails with "Missing Local Search adapter." when the resources lack it.
std::filesystem::path adapterURL(const CoreResources& resources = CoreResources::standard());

/// One child process: no shell, no search of the executable.
struct ProcessRun {
  std::filesystem::path executable;
  std::vector<std::string> arguments;
  std::optional<std::string> input;  ///< Absent: standard input is the null device.
  /// Added to the inherited variables, replacing any of the same name.
  ProcessEnvironment environment;
  std::optional<std::filesystem::path> currentDirectory;  ///< Absent: the caller's.
  double timeoutSeconds = operationSeconds;
};

/// Runs one child to its end and returns its standard output; standard error is dropped. The
/// child inherits `inherited` with the run's own variables added. The run waits on the child,
/// without polling. Fails with "Local search timed out. Retry the operation." at the time limit
/// (after stopping the child), "Local search response exceeded 16 MiB." for more output than
/// `outputLimit`, and for a child that fails with the "error" text of a JSON object on its
/// standard output, or else "Local search process failed (exit N). Retry installation or update the
/// index." (a child killed by a signal says "signal N"). A child that cannot start fails with the
/// system's error.
std::string runProcess(const ProcessRun& run,
                       const ProcessEnvironment& inherited = Environment::ofProcess().variables());

/// Where and how adapter operations run.
struct Context {
  TranscriptSearchConfig config;
  std::filesystem::path storeRoot;
  Environment environment = Environment::ofProcess();  ///< Finds the add-on; the child inherits it.
  const CoreResources* resources = &CoreResources::standard();
};

/// Runs one adapter operation and returns its "result" as compact JSON with sorted keys. Fails with
/// "Install Local Search in Settings first." when the runtime is not an executable file, with the
/// adapter's "error" sentence, with "Invalid local search response." for a reply that holds
/// neither (or a result that is no object or array), and with the parser's error for a reply that
/// is not JSON. "index" and "compact" may run `maintenanceSeconds`, the rest `operationSeconds`.
std::string run(std::string_view operation, const json::Value::Object& arguments, const Context& context);

/// The add-on's status. Without an executable runtime this is the not-installed status, carrying
/// the settings' `enabled` and `agentAccess`, and no process is started.
TranscriptSearchStatus status(const Context& context);

/// A search with the query's fields as arguments.
TranscriptSearchResponse search(const TranscriptSearchQuery& query, const Context& context);

/// The passage an anchor names, as the adapter's JSON reply, handed on unread.
std::string passage(const TranscriptSearchAnchor& anchor, const Context& context);

/// The anchor as passage ID: UUID, revision, message, block, location and length, joined by ":".
std::string passageID(const TranscriptSearchAnchor& anchor);

}  // namespace tessaryn::LocalSearchRuntime
