#include "cleanup_fixture.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <stdexcept>

#include "support/error_message.hpp"
#include "support/library/claude_code_session_line.hpp"
#include "tessaryn/foundation/core/uuid.hpp"
#include "tessaryn/foundation/json/activity_wire.hpp"
#include "tessaryn/library/collection/agent_transcript_collector.hpp"

namespace tessaryn::testing {

namespace fs = std::filesystem;

CleanupLibrary::CleanupLibrary(const fs::path& folder, bool exportsNotes) {
  const fs::path base = fs::weakly_canonical(folder);
  store = base / "store";
  input = base / "projects";
  notes = base / "notes";
  trash = base / "trash";
  context.environment = Environment::fromVariables({{"HOME", base.string()}});
  config = AppConfig::firstRun(context.environment);
  config.storePath = store.string();
  AgentTranscriptSource source{.provider = AgentTranscriptProvider::claudeCode,
                               .inputPath = input.string(),
                               .destinationPath = notes.string(),
                               .enabled = true,
                               .storage = std::nullopt};
  if (!exportsNotes) source.storage = TranscriptStorageMode::tessarynOnly;
  config.agentTranscripts =
      AgentTranscriptCollectionConfig{.sources = {source}, .enabled = true, .intervalMinutes = 60};
}

void CleanupLibrary::createFolders() const {
  fs::create_directories(input);
  fs::create_directories(notes);
  fs::create_directories(trash);
}

void CleanupLibrary::writeSession(const std::string& session, int count, const std::string& topic) const {
  std::string file;
  for (int line = 0; line < count; ++line)
    file += sessionLine(session, line % 2 == 0 ? "user" : "assistant", fmt::format("{} message {}", topic, line));
  writeFixtureFile(input / (session + ".jsonl"), file);
}

void CleanupLibrary::writeNoisySession(const std::string& session, int count) const {
  std::string file;
  std::uint64_t state = 0x9E3779B97F4A7C15ULL;
  for (int line = 0; line < count; ++line) {
    std::string text;
    while (text.size() < 2000) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      text += fmt::format("{:016x} ", state);
    }
    file += sessionLine(session, line % 2 == 0 ? "user" : "assistant", text);
  }
  writeFixtureFile(input / (session + ".jsonl"), file);
}

AgentCollectionReport CleanupLibrary::collect() const {
  AgentCollectionOptions options;
  options.space = &space;
  options.environment = context.environment;
  options.timeZone = TimeZone::utc();
  AgentTranscriptCollector collector(options);
  return collector.collect(config.agentTranscripts.value_or(AgentTranscriptCollectionConfig{}), store);
}

MoveToTrash CleanupLibrary::moveToTrash() const {
  return [folder = trash](const fs::path& item) {
    const fs::path target = folder / (Uuid::random().text() + "-" + item.filename().string());
    fs::rename(item, target);
    return target;
  };
}

bool CleanupLibrary::killedInMove(int move, const std::function<void(const MoveToTrash&)>& operation) const {
  std::array<int, 2> ends{};
  if (::pipe(ends.data()) != 0) throw std::runtime_error("Could not make a pipe.");
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ends[0]);
    int moves = 0;
    const MoveToTrash trash = [&, inner = moveToTrash()](const fs::path& item) {
      if (++moves == move) {
        const char reached = 'm';
        [[maybe_unused]] const auto written = ::write(ends[1], &reached, 1);
        ::pause();
      }
      return inner(item);
    };
    try {
      operation(trash);
    } catch (...) {
      ::_exit(1);
    }
    ::_exit(0);
  }
  ::close(ends[1]);
  char reached = 0;
  const bool inMove = ::read(ends[0], &reached, 1) == 1;
  ::close(ends[0]);
  if (inMove) ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  return inMove && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

std::vector<std::string> CleanupLibrary::filesBelow(const fs::path& folder) {
  std::vector<std::string> files;
  if (!fs::exists(folder)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) files.push_back(entry.path().lexically_relative(folder).generic_string());
  }
  std::ranges::sort(files);
  return files;
}

CleanupFixture::CleanupFixture(bool exportsNotes) : CleanupLibrary(home.path(), exportsNotes) { createFolders(); }

std::string refusalOf(const std::function<void()>& action) { return testing::errorMessageOf(action, "done"); }

std::string escapedSlashes(const std::string& path) {
  std::string escaped;
  for (const char c : path) {
    if (c == '/') escaped.push_back('\\');
    escaped.push_back(c);
  }
  return escaped;
}

void CleanupLibrary::rewriteInPlaceUnseen(const fs::path& file) {
  struct stat before{};
  if (::stat(file.c_str(), &before) != 0) throw std::runtime_error("The file to rewrite is missing.");
  std::string bytes = readFixtureFile(file);
  if (bytes.empty()) throw std::runtime_error("The file to rewrite is empty.");
  bytes.back() = static_cast<char>(bytes.back() ^ 0x5A);
  std::ofstream(file, std::ios::binary | std::ios::in | std::ios::out) << bytes;
  const std::array<timespec, 2> times{before.st_atim, before.st_mtim};
  if (::utimensat(AT_FDCWD, file.c_str(), times.data(), 0) != 0)
    throw std::runtime_error("The modification time could not be put back.");
}

}  // namespace tessaryn::testing
