#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tessaryn/foundation/json/value.hpp"
#include "tessaryn/foundation/os/free_space.hpp"
#include "tessaryn/library/chats/codex/codex_history_client.hpp"

namespace tessaryn {

/// What one export of the Codex history did.
struct CodexHistoryExportReport {
  std::int64_t exported = 0;   ///< Threads whose file was written.
  std::int64_t unchanged = 0;  ///< Threads whose file and signature were current.
  /// One text per failed thread, or the one text of the failure that stopped the listing.
  std::vector<std::string> errors;

  bool operator==(const CodexHistoryExportReport&) const = default;
};

/// How an export reaches the server and the disk. Tests replace both.
struct CodexExportOptions {
  CodexClientOptions client;
  const VolumeSpace* space = &systemVolumeSpace();
};

/// Turns the Codex agent's history into one JSON file per thread, through the agent's app server:
/// every thread it lists (active ones first, then archived ones), each read one turn per page and
/// written as it arrives, so a thread of any length needs memory for one turn. A thread's file is
/// rewritten only when its list entry changed (its "status" aside), which a small signature file
/// beside it tells without reading any turn.
///
/// In the destination: N + ".json" per thread, N being the thread id in URL-safe Base64 without
/// padding: the thread's list entry without "turns", with "title" (its "name", else "Codex
/// conversation") and "archived", then "turns", oldest first; keys sorted, compact, mode 0600. The
/// folder ".metadata" holds the signatures; ".partial-" files exist only while a thread is written.
/// Nothing else is ever removed. docs/formats/codex-history.md describes the files.
namespace CodexTranscriptReader {

/// The most threads one export reads.
inline constexpr std::size_t threadLimit = 10'000;
/// The largest thread file.
inline constexpr std::uint64_t threadFileLimit = std::uint64_t{1} << 30;
/// The free space below which writing stops.
inline constexpr std::uint64_t freeSpaceFloor = std::uint64_t{2} << 30;
/// The largest in-memory export.
inline constexpr std::uint64_t inMemoryLimit = std::uint64_t{64} << 20;

/// Exports into `destination`, made with mode 0700 when missing, as its ".metadata" folder. Throws
/// only when a folder cannot be made or the server cannot be launched; every later failure is a text
/// of the report, and the server is stopped on every path.
CodexHistoryExportReport exportHistory(const std::filesystem::path& codex, const std::filesystem::path& destination,
                                       const CodexExportOptions& options = {});

/// The same conversations in memory: one JSON array (compact, keys sorted) of thread headers with
/// their "turns". Throws `TessarynError` (configuration) holding every thread's error text, one to a
/// line, and whatever stopped the listing.
std::string exportData(const std::filesystem::path& codex, const CodexClientOptions& options = {});

using ThreadBody = std::function<void(const json::Value::Object& thread, bool archived)>;
using TurnPageBody = std::function<void(const json::Value::Array& turns)>;

/// Lists the active, then the archived threads, 100 to a page, and hands each new thread to `body`.
/// Returns "Codex thread <id>: <error>" for each thread whose body failed; a `CodexFatalFailure` of
/// the body, and every failure of the listing itself, is thrown.
std::vector<std::string> forEachThread(CodexHistoryClient& client, const ThreadBody& body);

/// Hands the turns of one thread to `body` one page (one turn) at a time, oldest first. A server
/// without turn pages is read once through "thread/read" when it refuses the first page as an unknown
/// method.
void forEachTurnPage(CodexHistoryClient& client, const std::string& threadID, const TurnPageBody& body);

/// The thread's list entry without "turns", with "title" and "archived".
json::Value::Object threadHeader(const json::Value::Object& thread, bool archived);

/// The file name of a thread, without ".json": its id in URL-safe Base64 without padding. Throws
/// `TessarynError` (configuration) unless the id is 1 to 128 bytes.
std::string threadFileName(std::string_view threadID);

}  // namespace CodexTranscriptReader

}  // namespace tessaryn
