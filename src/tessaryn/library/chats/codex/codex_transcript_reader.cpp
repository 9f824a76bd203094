#include "tessaryn/library/chats/codex/codex_transcript_reader.hpp"

#include <array>
#include <optional>
#include <set>
#include <system_error>
#include <utility>

#include "tessaryn/foundation/core/base64.hpp"
#include "tessaryn/foundation/core/cancelled.hpp"
#include "tessaryn/foundation/core/describe.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/core/uuid.hpp"
#include "tessaryn/foundation/json/activity_wire.hpp"
#include "tessaryn/foundation/os/atomic_write.hpp"
#include "tessaryn/foundation/os/bounded_read.hpp"
#include "tessaryn/foundation/os/entry_lookup.hpp"
#include "tessaryn/foundation/os/exclusive_create.hpp"
#include "tessaryn/foundation/os/file_descriptor.hpp"
#include "tessaryn/foundation/os/private_folders.hpp"

namespace tessaryn::CodexTranscriptReader {
namespace {

namespace fs = std::filesystem;
using json::Value;

constexpr std::string_view metadataFolderName = ".metadata";
constexpr std::string_view partialPrefix = ".partial-";
constexpr std::string_view defaultTitle = "Codex conversation";
constexpr std::int64_t threadsPerPage = 100;
constexpr std::int64_t turnsPerPage = 1;
constexpr std::int64_t methodNotFound = -32601;
constexpr std::size_t threadIDLimit = 128;  // bytes
constexpr auto sourceKinds =
    std::to_array<std::string_view>({"cli", "vscode", "exec", "appServer", "subAgent", "subAgentReview",
                                     "subAgentCompact", "subAgentThreadSpawn", "subAgentOther", "unknown"});
constexpr std::string_view turnsOpening = R"(,"turns":[)";
constexpr std::string_view turnsClosing = "]}";

[[noreturn]] void fail(std::string_view sentence) { throw TessarynError::configuration(std::string(sentence)); }

std::string compact(const Value& value) { return ActivityWire::encode(value); }

const std::string* textMember(const Value::Object& object, std::string_view key) {
  const auto member = object.find(key);
  return member != object.end() && member->second.isString() ? &member->second.asString() : nullptr;
}

/// The "data" array of a page, which must hold objects only.
const Value::Array* objectList(const Value::Object& result, std::string_view key) {
  const auto member = result.find(key);
  if (member == result.end() || !member->second.isArray()) return nullptr;
  for (const Value& element : member->second.asArray()) {
    if (!element.isObject()) return nullptr;
  }
  return &member->second.asArray();
}

Value::Array sourceKindList() {
  Value::Array kinds;
  for (const std::string_view kind : sourceKinds) kinds.emplace_back(kind);
  return kinds;
}

Value::Object threadListParameters(bool archived, const std::optional<std::string>& cursor) {
  Value::Object params{
      {"limit", threadsPerPage}, {"archived", archived}, {"sourceKinds", sourceKindList()}, {"useStateDbOnly", true}};
  if (cursor) params.emplace("cursor", *cursor);
  return params;
}

Value::Object turnPageParameters(const std::string& threadID, const std::optional<std::string>& cursor) {
  Value::Object params{
      {"threadId", threadID}, {"limit", turnsPerPage}, {"sortDirection", "asc"}, {"itemsView", "full"}};
  if (cursor) params.emplace("cursor", *cursor);
  return params;
}

/// The cursor of the next page, when the result names one that was not seen before.
std::optional<std::string> nextCursor(const Value::Object& result, std::set<std::string>& seen,
                                      const std::function<void()>& repeated) {
  const std::string* cursor = textMember(result, "nextCursor");
  if (!cursor) return std::nullopt;
  if (!seen.insert(*cursor).second) repeated();
  return *cursor;
}

/// A whole thread at once, for a server that has no turn pages.
void readWholeThread(CodexHistoryClient& client, const std::string& threadID, const TurnPageBody& body) {
  const Value::Object result = client.request("thread/read", {{"threadId", threadID}, {"includeTurns", true}});
  const auto thread = result.find("thread");
  const Value::Array* turns =
      thread != result.end() && thread->second.isObject() ? objectList(thread->second.asObject(), "turns") : nullptr;
  if (!turns) fail("Codex client does not support transcript history reads.");
  body(*turns);
}

/// Handles a thread's failure: stops the listing for a failure of the whole exchange, keeps a text
/// for any other.
void recordFailure(const std::string& threadID, std::vector<std::string>& errors) {
  try {
    throw;
  } catch (const CodexFatalFailure&) {
    throw;
  } catch (const Cancelled&) {
    throw;
  } catch (const std::exception& error) {
    errors.push_back("Codex thread " + threadID + ": " + describe(error));
  }
}

/// The file of one thread while it is written, removed again unless it was moved into place.
class PartialFile {
 public:
  PartialFile(const fs::path& folder, const VolumeSpace& space)
      : path_(folder / (std::string(partialPrefix) + Uuid::random().text())),
        folder_(folder),
        space_(space),
        file_(createFileExclusively(path_, 0600)) {}

  ~PartialFile() {
    file_.reset();
    std::error_code ignored;
    if (!moved_) fs::remove(path_, ignored);
  }

  PartialFile(const PartialFile&) = delete;
  PartialFile& operator=(const PartialFile&) = delete;

  /// Appends a piece within the size limit of a thread and the free-space floor of the disk.
  void write(std::string_view piece) {
    written_ += piece.size();
    if (written_ > threadFileLimit) fail("Codex conversation exceeds 1 GiB.");
    if (const auto available = availableBytes(); available && *available < freeSpaceFloor) {
      throw CodexFatalFailure("Collection paused: less than 2 GiB of local storage is available.");
    }
    writeAll(file_, piece, path_);
  }

  /// Syncs and closes the file, then moves it over `target` in one step.
  void moveInto(const fs::path& target) {
    syncFile(file_, path_);
    file_.close(path_);
    fs::rename(path_, target);
    moved_ = true;
  }

 private:
  std::optional<std::uint64_t> availableBytes() const {
    try {
      return space_.availableBytes(folder_);
    } catch (const std::exception&) {
      return std::nullopt;  // an unknown amount of room does not stop the export
    }
  }

  fs::path path_;
  fs::path folder_;
  const VolumeSpace& space_;
  FileDescriptor file_;
  std::uint64_t written_ = 0;
  bool moved_ = false;
};

std::string headerOpening(const Value::Object& thread, bool archived) {
  std::string header = compact(Value(threadHeader(thread, archived)));
  header.pop_back();  // the closing brace; "turns" follows as the last member
  return header;
}

std::string signatureOf(const Value::Object& thread) {
  Value::Object entry = thread;
  entry.erase("status");
  return compact(Value(std::move(entry)));
}

bool hasSignature(const fs::path& file, const std::string& signature) {
  try {
    return readRegularFile(file, signature.size()) == signature;
  } catch (const std::exception&) {
    return false;  // missing, unreadable or larger: different
  }
}

/// Writes one thread's file unless its signature says it is current.
class ThreadWriter {
 public:
  ThreadWriter(CodexHistoryClient& client, const fs::path& destination, const VolumeSpace& space,
               CodexHistoryExportReport& report)
      : client_(client),
        destination_(destination),
        metadata_(destination / metadataFolderName),
        space_(space),
        report_(report) {}

  void operator()(const Value::Object& thread, bool archived) {
    const std::string& id = *textMember(thread, "id");
    const std::string name = threadFileName(id) + ".json";
    const fs::path threadFile = destination_ / name;
    const fs::path signatureFile = metadata_ / name;
    const std::string signature = signatureOf(thread);
    if (entryIsPresent(threadFile) && hasSignature(signatureFile, signature)) {
      ++report_.unchanged;
      return;
    }

    PartialFile partial(destination_, space_);
    partial.write(headerOpening(thread, archived));
    partial.write(turnsOpening);
    bool first = true;
    forEachTurnPage(client_, id, [&](const Value::Array& turns) {
      for (const Value& turn : turns) {
        partial.write((first ? "" : ",") + compact(turn));
        first = false;
      }
    });
    partial.write(turnsClosing);
    partial.moveInto(threadFile);
    // Without its new signature a replaced file is simply written again by the next export.
    writeFileAtomically(signatureFile, signature);
    ++report_.exported;
  }

 private:
  CodexHistoryClient& client_;
  fs::path destination_;
  fs::path metadata_;
  const VolumeSpace& space_;
  CodexHistoryExportReport& report_;
};

std::string joinedLines(const std::vector<std::string>& lines) {
  std::string joined;
  for (const std::string& line : lines) {
    if (!joined.empty()) joined += '\n';
    joined += line;
  }
  return joined;
}

}  // namespace

CodexHistoryExportReport exportHistory(const std::filesystem::path& codex, const std::filesystem::path& destination,
                                       const CodexExportOptions& options) {
  createPrivateFolders(destination);
  createPrivateFolders(destination / metadataFolderName);
  CodexHistoryExportReport report;
  CodexHistoryClient client = CodexHistoryClient::launch(codex, options.client);
  try {
    report.errors = forEachThread(client, ThreadWriter(client, destination, *options.space, report));
  } catch (const Cancelled&) {
    throw;
  } catch (const std::exception& error) {
    report.errors = {describe(error)};
  }
  client.close();
  return report;
}

std::string exportData(const std::filesystem::path& codex, const CodexClientOptions& options) {
  CodexHistoryClient client = CodexHistoryClient::launch(codex, options);
  Value::Array conversations;
  std::uint64_t bytes = 0;
  const auto readThread = [&](const Value::Object& thread, bool archived) {
    Value::Array turns;
    forEachTurnPage(client, *textMember(thread, "id"), [&](const Value::Array& page) {
      bytes += compact(Value(page)).size();
      if (bytes > inMemoryLimit) {
        throw CodexFatalFailure("Codex in-memory export exceeds 64 MiB. Use per-conversation collection.");
      }
      turns.insert(turns.end(), page.begin(), page.end());
    });
    Value::Object conversation = threadHeader(thread, archived);
    conversation.insert_or_assign("turns", std::move(turns));
    conversations.emplace_back(std::move(conversation));
  };
  const std::vector<std::string> errors = forEachThread(client, readThread);
  client.close();
  if (!errors.empty()) fail(joinedLines(errors));
  return compact(Value(std::move(conversations)));
}

std::vector<std::string> forEachThread(CodexHistoryClient& client, const ThreadBody& body) {
  std::set<std::string> seenThreads;
  std::vector<std::string> errors;
  for (const bool archived : {false, true}) {
    std::optional<std::string> cursor;
    std::set<std::string> seenCursors;
    do {
      const Value::Object result = client.request("thread/list", threadListParameters(archived, cursor));
      const Value::Array* threads = objectList(result, "data");
      if (!threads) throw CodexFatalFailure("Unsupported Codex thread list.");
      for (const Value& element : *threads) {
        const Value::Object& thread = element.asObject();
        const std::string* id = textMember(thread, "id");
        if (!id || !seenThreads.insert(*id).second) continue;
        if (seenThreads.size() > threadLimit) {
          throw CodexFatalFailure("Codex has more than 10,000 threads. Collection stopped at its local limit.");
        }
        try {
          body(thread, archived);
        } catch (...) {
          recordFailure(*id, errors);
        }
      }
      cursor = nextCursor(result, seenCursors,
                          [] { throw CodexFatalFailure("Codex repeated a thread cursor. Collection stopped."); });
    } while (cursor);
  }
  return errors;
}

void forEachTurnPage(CodexHistoryClient& client, const std::string& threadID, const TurnPageBody& body) {
  std::set<std::string> seenCursors;
  std::optional<std::string> cursor;
  bool pageHandled = false;
  do {
    Value::Object result;
    try {
      result = client.request("thread/turns/list", turnPageParameters(threadID, cursor));
    } catch (const CodexReadFailure& failure) {
      // Servers without turn pages answer the first page as an unknown method.
      if (failure.code() != methodNotFound || pageHandled) throw;
      readWholeThread(client, threadID, body);
      return;
    }
    const Value::Array* turns = objectList(result, "data");
    if (!turns) fail("Unsupported Codex turn page.");
    body(*turns);
    cursor =
        nextCursor(result, seenCursors, [] { fail("Codex repeated a turn cursor. This thread was not imported."); });
    if (cursor) pageHandled = true;
  } while (cursor);
}

json::Value::Object threadHeader(const json::Value::Object& thread, bool archived) {
  Value::Object header = thread;
  header.erase("turns");
  const std::string* name = textMember(thread, "name");
  header.insert_or_assign("title", name ? *name : std::string(defaultTitle));
  header.insert_or_assign("archived", archived);
  return header;
}

std::string threadFileName(std::string_view threadID) {
  if (threadID.empty() || threadID.size() > threadIDLimit) fail("Unsupported Codex thread identifier.");
  std::string name;
  for (const char character : base64Encode(threadID)) {
    if (character == '=') continue;
    name.push_back(character == '/' ? '_' : character == '+' ? '-' : character);
  }
  return name;
}

}  // namespace tessaryn::CodexTranscriptReader
