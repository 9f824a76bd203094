// Any bytes as what a command-line program the recorder runs prints as its answer: the activity
// helper, and a subscription agent asked for its sign-in and for a memory draft. A stand-in that
// reads its whole input and prints the fuzz input (into the answer file, for an agent given one)
// stands for each program. Every call gives its result or refuses with its documented failure:
// ActivityProcessingFailure, the helper's ActivityHelperExitFailure, or the file system's error
// for an answer file that cannot be read.
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "fuzz_input.hpp"
#include "scratch_folder.hpp"
#include "tessaryn/activity/policy/narrative_settings.hpp"
#include "tessaryn/activity/records/processing_failure.hpp"
#include "tessaryn/activity/records/summary.hpp"
#include "tessaryn/activity/records/summary_request.hpp"
#include "tessaryn/backends/subscription_model.hpp"
#include "tessaryn/capture/helper_process.hpp"
#include "tessaryn/foundation/core/deadline.hpp"
#include "tessaryn/foundation/os/environment.hpp"

namespace {

namespace fs = std::filesystem;
using namespace tessaryn;

// Prints the file beside it whose name adds ".reply" to its own, into the file after
// "--output-last-message" when it is given one.
constexpr std::string_view standInScript = R"(#!/bin/sh
reply="$0.reply"
/bin/cat >/dev/null
while [ $# -gt 0 ]; do
  if [ "$1" = "--output-last-message" ]; then exec /bin/cat "$reply" >"$2"; fi
  shift
done
exec /bin/cat "$reply"
)";
constexpr double answerSeconds = 5;

fs::path installStandIn(const fs::path& folder) {
  const fs::path program = folder / "bin" / "agent";
  fs::create_directories(program.parent_path());
  fuzzing::writeBytes(program, standInScript);
  fs::permissions(program, fs::perms::owner_all);
  return program;
}

// Whether it gave its result; false when it refused in a documented way.
template <class Answer>
bool answeredOrRefused(Answer answer) {
  try {
    answer();
    return true;
  } catch (const ActivityProcessingFailure&) {
    return false;
  } catch (const ActivityHelperExitFailure&) {
    return false;
  } catch (const fs::filesystem_error&) {
    return false;
  }
}

ActivitySubscriptionSurroundings surroundingsIn(const fs::path& home) {
  ActivitySubscriptionSurroundings surroundings;
  surroundings.process.environment =
      Environment::fromVariables({{"HOME", home.string()}, {"PATH", "/usr/bin:/bin"}, {"TMPDIR", home.string()}}, home);
  surroundings.process.parent = ::getpid();
  surroundings.searchFolders = std::vector<fs::path>{};
  surroundings.signInTimeoutSeconds = answerSeconds;
  surroundings.generationTimeoutSeconds = answerSeconds;
  return surroundings;
}

void askHelper(const fs::path& program) {
  const ActivityHelperProcess::Launch launch{.executable = program, .environment = {{"PATH", "/usr/bin:/bin"}}};
  answeredOrRefused([&] {
    ActivityHelperProcess::run<ActivitySummary>(launch, "summarize", ActivitySummaryRequest{},
                                                Deadline::after(answerSeconds));
  });
}

void askSubscriptionAgents(const fs::path& program, const fs::path& home) {
  const auto surroundings = surroundingsIn(home);
  for (const std::string_view provider : {ActivityNarrativeSettings::claudeSubscriptionProvider,
                                          ActivityNarrativeSettings::chatGPTSubscriptionProvider}) {
    answeredOrRefused([&] { ActivitySubscriptionModel::checkSignIn(provider, program, {}, surroundings); });
    ActivityNarrativeSettings settings;
    settings.provider = std::string(provider);
    settings.model = std::string(ActivityNarrativeSettings::defaultModel(provider));
    const ActivitySubscriptionModel model(settings, surroundings);
    answeredOrRefused([&] { model.run(program, "Write the memory.", "What was done.", {}); });
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzzing::ScratchFolder scratch;
  static const fs::path program = installStandIn(scratch.path());
  fuzzing::writeBytes(program.string() + ".reply", fuzzing::bytesOf(data, size));
  const fs::path home = scratch.emptied("home");
  askHelper(program);
  askSubscriptionAgents(program, home);
  return 0;
}
