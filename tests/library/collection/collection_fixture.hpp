#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/library/claude_code_session_line.hpp"
#include "support/temporary_folder.hpp"
#include "tessaryn/foundation/core/clock.hpp"
#include "tessaryn/foundation/os/free_space.hpp"
#include "tessaryn/library/collection/agent_transcript_collector.hpp"
#include "tessaryn/library/collection/archive_manifest.hpp"
#include "tessaryn/library/model/transcript.hpp"

namespace tessaryn::testing {

/// A store, an input folder and a notes folder in a temporary home, and a collector whose disk
/// always has room unless a test says otherwise.
class CollectionFixture {
 public:
  CollectionFixture();

  TemporaryFolder home{"collection"};
  std::filesystem::path store = home / "store";
  std::filesystem::path input = home / "projects";
  std::filesystem::path notes = home / "notes";
  FixedVolumeSpace space{std::uint64_t{100} << 30};

  AgentCollectionOptions options() const;
  AgentTranscriptSource source(AgentTranscriptProvider provider = AgentTranscriptProvider::claudeCode) const;
  AgentCollectionReport collect(const std::vector<AgentTranscriptSource>& sources) const;
  AgentCollectionReport collect() const { return collect({source()}); }

  ArchiveManifest manifest() const;
  Transcript transcript(const Uuid& id) const;
  /// The row of the chat with this external identifier.
  AgentArchiveEntry row(const std::string& externalID) const;
};

/// The row's note, or an empty path.
std::filesystem::path notePath(const AgentArchiveEntry& row);
/// The row's hierarchy, or a plain conversation's.
AgentChatHierarchy hierarchyOf(const AgentArchiveEntry& row);
/// The transcript's provenance, or an empty one.
AgentTranscriptProvenance provenanceOf(const Transcript& transcript);

/// A session file of `count` alternating user and assistant lines.
std::string sessionFile(const std::string& session, int count, const std::string& topic = "topic");

}  // namespace tessaryn::testing
