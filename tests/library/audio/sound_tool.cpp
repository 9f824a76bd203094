#include "sound_tool.hpp"

#include <stdexcept>

#include "tessaryn/foundation/core/deadline.hpp"
#include "tessaryn/foundation/os/child_process.hpp"
#include "tessaryn/foundation/os/process_executable_search.hpp"

namespace tessaryn::testing {
namespace {

// Sound files of a few seconds; the samples of a clip fit easily.
constexpr std::size_t toolOutputLimit = std::size_t{64} * 1024 * 1024;
constexpr double toolSeconds = 120;

std::string joined(const std::string& program, const std::vector<std::string>& arguments) {
  std::string line = program;
  for (const auto& argument : arguments) line += " " + argument;
  return line;
}

}  // namespace

ToolOutput runTool(const std::string& program, const std::vector<std::string>& arguments) {
  const std::vector<std::filesystem::path> folders{"/usr/bin", "/bin"};
  const auto executable = findExecutable(program, folders);
  if (!executable) throw std::runtime_error("could not find " + program + "; is it installed (scripts/setup)?");
  const ChildCommand command{*executable, arguments, {{"PATH", "/usr/bin:/bin"}, {"LC_ALL", "C"}}, std::nullopt};
  ChildRunOptions options;
  options.output.limit = toolOutputLimit;
  const auto result = runChildProcess(command, options, Deadline::after(toolSeconds));
  if (!result.succeeded()) {
    throw std::runtime_error(joined(program, arguments) + " failed: " + describe(result) + " " + result.error);
  }
  return {result.output, result.error};
}

ToolHeader toolHeaderOf(const std::filesystem::path& file) {
  const auto number = [&](const char* option) { return std::stoll(runTool("soxi", {option, file}).standardOutput); };
  return {.sampleRate = number("-r"),
          .channels = static_cast<int>(number("-c")),
          .bitsPerSample = static_cast<int>(number("-b")),
          .sampleCount = number("-s")};
}

std::vector<std::int16_t> toolSamplesOf(const std::filesystem::path& file, const std::vector<std::string>& effects) {
  std::vector<std::string> arguments{"-D", file, "-t", "raw", "-e", "signed-integer", "-b", "16", "-L", "-"};
  arguments.insert(arguments.end(), effects.begin(), effects.end());
  const std::string bytes = runTool("sox", arguments).standardOutput;
  std::vector<std::int16_t> samples(bytes.size() / 2);
  for (std::size_t index = 0; index < samples.size(); ++index) {
    const auto low = static_cast<unsigned char>(bytes[2 * index]);
    const auto high = static_cast<unsigned char>(bytes[2 * index + 1]);
    samples[index] = static_cast<std::int16_t>(low | (high << 8));
  }
  return samples;
}

}  // namespace tessaryn::testing
