#include "sound_tool.hpp"

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <array>
#include <stdexcept>

namespace tessaryn::testing {
namespace {

std::string drain(int descriptor) {
  std::string bytes;
  std::array<char, 65536> buffer{};
  while (true) {
    const ssize_t got = ::read(descriptor, buffer.data(), buffer.size());
    if (got <= 0) break;
    bytes.append(buffer.data(), static_cast<std::size_t>(got));
  }
  return bytes;
}

std::string joined(const std::string& program, const std::vector<std::string>& arguments) {
  std::string line = program;
  for (const auto& argument : arguments) line += " " + argument;
  return line;
}

}  // namespace

ToolOutput runTool(const std::string& program, const std::vector<std::string>& arguments) {
  int out[2];
  int err[2];
  if (::pipe(out) != 0 || ::pipe(err) != 0) throw std::runtime_error("pipe failed");

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  for (const int descriptor : {out[0], out[1], err[0], err[1]}) posix_spawn_file_actions_addclose(&actions, descriptor);

  std::vector<std::string> words{program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::string path = "PATH=/usr/bin:/bin";
  std::string locale = "LC_ALL=C";
  std::array<char*, 3> environment{path.data(), locale.data(), nullptr};

  pid_t child = 0;
  const int spawned = posix_spawnp(&child, program.c_str(), &actions, nullptr, argv.data(), environment.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(err[1]);
  if (spawned != 0) {
    ::close(out[0]);
    ::close(err[0]);
    throw std::runtime_error("could not start " + program + "; is it installed (scripts/setup)?");
  }
  // The samples on standard output can outgrow a pipe; the toolkit's remarks on standard error cannot.
  ToolOutput output{drain(out[0]), drain(err[0])};
  ::close(out[0]);
  ::close(err[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error(joined(program, arguments) + " failed: " + output.standardError);
  }
  return output;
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
