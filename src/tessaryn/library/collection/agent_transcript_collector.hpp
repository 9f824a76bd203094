#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/library/collection/agent_collection_options.hpp"
#include "tessaryn/library/collection/agent_collection_report.hpp"
#include "tessaryn/library/model/agent_transcript_collection_config.hpp"

namespace tessaryn {

/// Brings the configured chat histories into the transcript library: every enabled source, in the
/// user's order, becomes stored transcripts, archived originals and, for sources that export notes,
/// Markdown notes. docs/formats/agent-imports.md describes the files.
///
/// What callers may rely on:
/// - A run holds the collection lease from start to end, so it never overlaps another run, the
///   metadata refresh or maintenance, in any process; a second run fails at once with
///   `AgentCollectionLockError` (busy). Calls on one collector are served one at a time.
/// - Only the lease, an unreadable manifest and a failed save of the status file make a run throw.
///   Every other failure is a message of the report, and the run goes on with the next file or
///   source.
/// - Nothing the user edited is overwritten: a chat whose stored transcript or exported note was
///   changed is left as it is, with a message in every run until the user resolves it.
/// - Progress is durable per conversation: a run stopped at any point (a crash, a kill) leaves every
///   chat it finished stored, and the next run completes the rest without blocking any chat.
/// - Files whose chats are all unchanged are recognised from their size and modification time and
///   are not read.
class AgentTranscriptCollector {
 public:
  explicit AgentTranscriptCollector(AgentCollectionOptions options = {});

  /// Collects the configured sources into the store at `storeRoot`; only `config.sources` is read.
  AgentCollectionReport collect(const AgentTranscriptCollectionConfig& config, const std::filesystem::path& storeRoot);

  /// A date's milliseconds since 1970, truncated toward zero.
  static std::int64_t modifiedMilliseconds(Date date);
  /// The sources that export notes, enabled or not, in order.
  static std::vector<AgentTranscriptSource> exportingSources(const std::vector<AgentTranscriptSource>& sources);
  /// The messages that begin with the provider's raw value and one space.
  static std::vector<std::string> providerErrors(const std::vector<std::string>& messages,
                                                 AgentTranscriptProvider provider);

 private:
  AgentCollectionOptions options_;
  std::mutex mutex_;
};

}  // namespace tessaryn
