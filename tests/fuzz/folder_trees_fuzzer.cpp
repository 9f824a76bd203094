// Any bytes as a folder tree that a user's history folder could be: names of any bytes (not only
// UTF-8), folders nested deeply, links to parents, to files and to nothing, pipes, and folders of
// any mode. The input is read as building steps (below).
//
// The folder walk, with a depth limit from the input, visits each entry once, at its path below the
// root, each folder's entries in byte order, never below a link or past its depth, and counts every
// folder it did not enter for its depth. Collecting the tree as a Claude Code history never throws
// (no source problem can end a run), gives messages and a status file of valid UTF-8 only, and a
// second run over the unchanged tree stores nothing new.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_input.hpp"
#include "scratch_folder.hpp"
#include "tessaryn/foundation/core/clock.hpp"
#include "tessaryn/foundation/core/time_zone.hpp"
#include "tessaryn/foundation/os/environment.hpp"
#include "tessaryn/foundation/os/folder_walk.hpp"
#include "tessaryn/foundation/os/free_space.hpp"
#include "tessaryn/foundation/text/utf8.hpp"
#include "tessaryn/library/collection/agent_collection_history.hpp"
#include "tessaryn/library/collection/agent_transcript_collector.hpp"

namespace {

namespace fs = std::filesystem;
using namespace tessaryn;
using fuzzing::require;

constexpr std::size_t largestTree = 160;      // entries made from one input
constexpr std::size_t deepestFolder = 48;     // levels the building steps may go down
constexpr std::size_t longestName = 12;       // bytes of one name
constexpr std::size_t largestFileBytes = 96;  // bytes of a file taken from the input

// The input, one byte at a time; zeros once it is used up.
class Steps {
 public:
  explicit Steps(std::string_view bytes) : bytes_(bytes) {}

  bool done() const { return bytes_.empty(); }
  unsigned next() {
    if (bytes_.empty()) return 0;
    const auto byte = static_cast<unsigned char>(bytes_.front());
    bytes_.remove_prefix(1);
    return byte;
  }
  std::string_view take(std::size_t count) {
    const std::string_view piece = bytes_.substr(0, count);
    bytes_.remove_prefix(piece.size());
    return piece;
  }

  // A name of one to `longestName` bytes of the input, made a file name: no "/" or NUL, not "." or "..".
  std::string name() {
    std::string name(take(1 + next() % longestName));
    for (char& character : name) {
      if (character == '/' || character == '\0') character = '_';
    }
    if (name.empty() || name == "." || name == "..") name = "n";
    return name;
  }

 private:
  std::string_view bytes_;
};

// A session line of its own for each file that gets one, so that chats do not merge.
std::string sessionLine(std::size_t number) {
  return R"({"sessionId":"S)" + std::to_string(number) +
         R"(","timestamp":"2024-05-01T12:00:00Z","message":{"role":"user","content":"hello"}})" + "\n";
}

// Builds the tree the input describes below `root`. Each step is one byte, `op % 7`: make a folder
// and go into it, make a file (a session, or bytes of the input), make a link (to the parent, to
// the root, to a file outside, or to nothing), go up, change the current folder's mode, make a
// pipe, or make a file with the session extension. The folders whose mode changed are returned,
// so that the tree can be removed again by any user.
std::vector<fs::path> buildTree(Steps& steps, const fs::path& root, const fs::path& outsideFile) {
  std::vector<fs::path> chmodded;
  std::vector<fs::path> path{root};
  for (std::size_t made = 0; made < largestTree && !steps.done(); ++made) {
    const fs::path& here = path.back();
    switch (steps.next() % 7) {
      case 0: {
        const fs::path folder = here / steps.name();
        if (path.size() < deepestFolder && ::mkdir(folder.c_str(), 0700) == 0) path.push_back(folder);
        break;
      }
      case 1:
      case 6: {
        const std::string suffix = steps.next() % 4 == 0 ? "" : ".jsonl";
        const fs::path file = here / (steps.name() + suffix);
        const std::string bytes =
            steps.next() % 2 == 0 ? sessionLine(made) : std::string(steps.take(steps.next() % largestFileBytes));
        if (!fs::exists(fs::symlink_status(file))) fuzzing::writeBytes(file, bytes);
        break;
      }
      case 2: {
        const fs::path targets[] = {"..", root, outsideFile, here / "missing"};
        const fs::path& target = targets[steps.next() % 4];
        (void)::symlink(target.c_str(), (here / steps.name()).c_str());
        break;
      }
      case 3:
        if (path.size() > 1) path.pop_back();
        break;
      case 4:
        if (::chmod(here.c_str(), steps.next() & 0777) == 0) chmodded.push_back(here);
        break;
      case 5:
        (void)::mkfifo((here / steps.name()).c_str(), 0600);
        break;
      default:
        break;
    }
  }
  return chmodded;
}

std::size_t depthOf(const fs::path& relative) {
  std::size_t depth = 0;
  for ([[maybe_unused]] const auto& component : relative) ++depth;
  return depth;
}

bool isBelow(const fs::path& relative, const std::set<fs::path>& folders) {
  for (fs::path above = relative.parent_path(); !above.empty(); above = above.parent_path()) {
    if (folders.contains(above)) return true;
  }
  return false;
}

void walkChecked(const fs::path& root, std::size_t maximumDepth) {
  std::set<fs::path> seen;
  std::set<fs::path> notEntered;
  std::map<fs::path, std::string> lastNameIn;
  std::uint64_t tooDeep = 0;
  const auto visit = [&](const WalkEntry& entry) {
    require(entry.path == root / entry.relativePath);
    require(seen.insert(entry.relativePath).second);
    require(depthOf(entry.relativePath) <= maximumDepth);
    require(!isBelow(entry.relativePath, notEntered));
    const std::string name = entry.relativePath.filename().string();
    auto [last, first] = lastNameIn.try_emplace(entry.relativePath.parent_path(), name);
    require(first || last->second < name);
    last->second = name;
    if (entry.type != FileType::directory) {
      notEntered.insert(entry.relativePath);
    } else if (depthOf(entry.relativePath) == maximumDepth) {
      notEntered.insert(entry.relativePath);
      ++tooDeep;
    }
    return WalkAction::proceed;
  };
  const auto passOver = [&](const fs::path& path, const std::error_code&) {
    notEntered.insert(path.lexically_relative(root));
  };
  const FolderWalkCounts counts = walkFolderTree(root, visit, passOver, passOver, {.maximumDepth = maximumDepth});
  require(counts.foldersTooDeep == tooDeep);
}

AgentCollectionReport collected(const fs::path& input, const fs::path& notes, const fs::path& store) {
  static const FixedVolumeSpace space(std::uint64_t{100} << 30);
  AgentCollectionOptions options;
  options.space = &space;
  options.environment = Environment::fromVariables({{"HOME", input.parent_path().string()}});
  options.timeZone = TimeZone::utc();
  const AgentTranscriptSource source{.provider = AgentTranscriptProvider::claudeCode,
                                     .inputPath = input.string(),
                                     .destinationPath = notes.string(),
                                     .enabled = true,
                                     .storage = std::nullopt};
  AgentTranscriptCollector collector(options);
  const AgentCollectionReport report =
      collector.collect({.sources = {source}, .enabled = true, .intervalMinutes = 60}, store);
  for (const std::string& message : report.errors) require(isValidUtf8(message));
  require(AgentCollectionHistory::load(store).sources.size() == 1);
  return report;
}

void collectChecked(const fs::path& input, const fs::path& notes, const fs::path& store) {
  collected(input, notes, store);
  const AgentCollectionReport again = collected(input, notes, store);
  require(again.imported == 0 && again.exported == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzzing::ScratchFolder scratch;
  Steps steps(fuzzing::bytesOf(data, size));
  const std::size_t maximumDepth = 1 + steps.next() % 12;
  const fs::path root = scratch.emptied("tree");
  const fs::path notes = scratch.emptied("notes");
  const fs::path store = scratch.emptied("store");
  const fs::path outside = scratch.emptied("outside") / "file.jsonl";
  fuzzing::writeBytes(outside, sessionLine(0));
  const std::vector<fs::path> chmodded = buildTree(steps, root, outside);

  walkChecked(root, maximumDepth);
  collectChecked(root, notes, store);
  for (const fs::path& folder : chmodded) ::chmod(folder.c_str(), 0700);
  return 0;
}
