#pragma once

#include <boost/describe.hpp>
#include <cstdint>
#include <optional>
#include <string>

#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/foundation/core/uuid.hpp"
#include "tessaryn/library/model/agent_chat_hierarchy.hpp"

namespace tessaryn {

/// One row of the archive manifest: one stored chat. docs/formats/agent-imports.md has the file.
struct AgentArchiveEntry {
  std::string provider;  ///< The provider's raw value.
  /// The conversation identifier, or it followed by "/source-file:" and an input path when the
  /// same identifier came from another file with other content.
  std::string externalID;
  Uuid transcriptID;                            ///< Never changes for a chat; names its folder.
  std::string revisionID;                       ///< The current original: revisionID + ".source" in the chat's folder.
  Date importedAt;                              ///< When that revision was imported.
  std::optional<std::string> exportedLocation;  ///< The exported note's path.
  std::optional<std::string> exportedText;      ///< Read as the note's reference; never written here.
  std::optional<std::string> exportedSnapshot;  ///< The note's snapshot, a file name in the chat's folder.
  std::optional<std::string> inputPath;         ///< The input file the chat was last stored from.
  std::optional<std::int64_t> inputBytes;
  std::optional<std::int64_t> inputModifiedMilliseconds;
  std::optional<std::int64_t> metadataVersion;  ///< Written by the metadata refresh only.
  std::optional<AgentChatHierarchy> hierarchy;  ///< Written by the metadata refresh only.

  bool operator==(const AgentArchiveEntry&) const = default;
};
BOOST_DESCRIBE_STRUCT(AgentArchiveEntry, (),
                      (provider, externalID, transcriptID, revisionID, importedAt, exportedLocation, exportedText,
                       exportedSnapshot, inputPath, inputBytes, inputModifiedMilliseconds, metadataVersion, hierarchy))

}  // namespace tessaryn
