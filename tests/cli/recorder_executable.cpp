#include "recorder_executable.hpp"

#include "tessaryn/foundation/os/process_environment.hpp"

namespace tessaryn::testing {
namespace {

// Each run is over long before this, even on a busy machine.
constexpr double runSeconds = 120;

ChildCommand commandOf(const std::vector<std::string>& arguments,
                       const std::optional<ProcessEnvironment>& environment) {
  return {.executable = recorderExecutable(),
          .arguments = arguments,
          .environment = environment ? *environment : currentProcessEnvironment(),
          .workingFolder = std::nullopt};
}

}  // namespace

std::filesystem::path recorderExecutable() {
  const auto tests = std::filesystem::read_symlink("/proc/self/exe").parent_path();
  return tests.parent_path() / "bin" / "tessaryn-activity-recorder";
}

ProcessEnvironment environmentWithoutDesktop(const std::filesystem::path& home) {
  return {{"PATH", "/usr/bin:/bin"}, {"HOME", home.string()}, {"LANG", "C.UTF-8"}};
}

ChildProcessResult runRecorder(const std::vector<std::string>& arguments, const std::string& input,
                               const std::optional<ProcessEnvironment>& environment) {
  ChildRunOptions options;
  options.input = input;
  return runChildProcess(commandOf(arguments, environment), options, Deadline::after(runSeconds));
}

ChildProcessSession startCapture(const std::optional<ProcessEnvironment>& environment) {
  ChildSessionOptions options;
  options.lineLimit = 1 << 20;
  return ChildProcessSession(commandOf({"capture"}, environment), options);
}

}  // namespace tessaryn::testing
