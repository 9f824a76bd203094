#pragma once

#include <boost/describe.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tessaryn/library/model/agent_transcript_provider.hpp"
#include "tessaryn/library/model/transcript_storage_mode.hpp"

namespace tessaryn {

/// One outside chat history that the user asked to collect. Its identity in lists is its provider.
struct AgentTranscriptSource {
  AgentTranscriptProvider provider = AgentTranscriptProvider::claudeCode;
  std::string inputPath;        ///< The file or folder that holds the history.
  std::string destinationPath;  ///< The folder that receives the notes of its chats.
  bool enabled = false;
  std::optional<TranscriptStorageMode> storage;  ///< Absent: as `folderExport`.

  /// Whether the source's chats are exported as notes: unless `storage` is `tessarynOnly`.
  bool exportsNotes() const { return storage != TranscriptStorageMode::tessarynOnly; }

  bool operator==(const AgentTranscriptSource&) const = default;
};
BOOST_DESCRIBE_STRUCT(AgentTranscriptSource, (), (provider, inputPath, destinationPath, enabled, storage))

/// The raw values of the sources' providers, in list order, duplicates kept.
std::vector<std::string> providerNames(const std::vector<AgentTranscriptSource>& sources);

}  // namespace tessaryn
