// Any bytes as what the Codex agent's app server writes while its history is exported: a stand-in
// server prints the input as its whole output and soon ends. Both exports give their result or refuse
// with a failure of the handshake (the only one the export into files throws; later ones are texts
// of its report) or of the export in memory: TessarynError, the JSON reader's DecodingError, the
// child process's error or one of the Codex client's failures. Every thread the exports give is an
// object with its title, whether it is archived and its turns, and every thread file reads back
// through the collector's reader without a refusal.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "fuzz_input.hpp"
#include "scratch_folder.hpp"
#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/json/coding_error.hpp"
#include "tessaryn/foundation/json/value.hpp"
#include "tessaryn/foundation/os/bounded_read.hpp"
#include "tessaryn/foundation/os/child_process_session.hpp"
#include "tessaryn/foundation/os/free_space.hpp"
#include "tessaryn/library/chats/codex/codex_failures.hpp"
#include "tessaryn/library/chats/codex/codex_transcript_reader.hpp"
#include "tessaryn/library/chats/readers/agent_transcript_parser.hpp"

namespace {

namespace fs = std::filesystem;
using namespace tessaryn;

// The stand-in prints the file beside it whose name adds ".reply" to its own, then reads what it is
// sent for a moment before it ends, so that an output that answers every request is read whole.
constexpr std::string_view standInScript =
    "#!/bin/sh\n/bin/cat \"$0.reply\"\nexec /usr/bin/timeout 0.1 /bin/cat >/dev/null\n";
// Room enough that the export never stops for space.
constexpr std::uint64_t plentyOfRoom = std::uint64_t{1} << 40;

fs::path installStandIn(const fs::path& folder) {
  const fs::path server = folder / "codex";
  fuzzing::writeBytes(server, standInScript);
  fs::permissions(server, fs::perms::owner_all);
  return server;
}

CodexExportOptions exportOptions(const VolumeSpace& space) {
  CodexExportOptions options;
  options.client.lifetimeSeconds = 5;
  options.client.environment = ProcessEnvironment{{"PATH", "/usr/bin:/bin"}};
  options.client.terminationGraceSeconds = 0.5;
  options.space = &space;
  return options;
}

// Whether it gave its result; false when it refused in a documented way.
template <class Export>
bool exportedOrRefused(Export run) {
  try {
    run();
    return true;
  } catch (const ChildProcessError&) {
    return false;
  } catch (const TessarynError&) {
    return false;
  } catch (const CodexReadFailure&) {
    return false;
  } catch (const CodexFatalFailure&) {
    return false;
  } catch (const json::DecodingError&) {
    return false;
  }
}

using fuzzing::require;

// A thread file is the thread's header, with its title and whether it is archived, and its turns.
void requireThreadFile(const json::Value& thread) {
  const json::Value* title = thread.find("title");
  const json::Value* archived = thread.find("archived");
  const json::Value* turns = thread.find("turns");
  require(thread.isObject() && title && title->isString() && archived && archived->isBool() && turns &&
          turns->isArray());
}

void readExportedThreads(const fs::path& destination) {
  for (const auto& entry : fs::directory_iterator(destination)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
    const std::string bytes = readRegularFile(entry.path(), std::size_t{64} << 20);
    requireThreadFile(json::parse(bytes));
    AgentTranscriptParser::readInput(bytes, AgentTranscriptProvider::codex, entry.path(),
                                     Date::fromSecondsSince1970(1'700'000'000));
  }
}

void exportInMemory(const fs::path& server, const CodexClientOptions& options) {
  std::string exported;
  if (!exportedOrRefused([&] { exported = CodexTranscriptReader::exportData(server, options); })) return;
  const json::Value threads = json::parse(exported);
  require(threads.isArray());
  for (const auto& thread : threads.asArray()) requireThreadFile(thread);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzzing::ScratchFolder scratch;
  static const fs::path server = installStandIn(scratch.path());
  static const FixedVolumeSpace space(plentyOfRoom);
  fuzzing::writeBytes(server.string() + ".reply", fuzzing::bytesOf(data, size));
  const auto options = exportOptions(space);

  const fs::path destination = scratch.emptied("export");
  exportedOrRefused([&] { CodexTranscriptReader::exportHistory(server, destination, options); });
  readExportedThreads(destination);
  exportInMemory(server, options.client);
  return 0;
}
