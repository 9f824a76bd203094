#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/library/collection/agent_collection_history.hpp"
#include "tessaryn/library/collection/agent_collection_options.hpp"
#include "tessaryn/library/collection/agent_collection_report.hpp"
#include "tessaryn/library/collection/archive_manifest.hpp"
#include "tessaryn/library/model/agent_transcript_source.hpp"
#include "tessaryn/library/store/json_file_store.hpp"

namespace tessaryn {

/// The working state of one collection run, from the lease to the report.
struct CollectionRun {
  CollectionRun(const std::filesystem::path& root, AgentCollectionOptions runOptions);

  AgentCollectionOptions options;
  std::filesystem::path storeRoot;  ///< Standardised and resolved once, at the start.
  std::filesystem::path importsFolder;
  std::filesystem::path manifestFile;
  ArchiveManifest manifest;
  JSONFileStore store;
  AgentCollectionReport report;
  AgentCollectionHistory history;  ///< As loaded at the start.
  std::vector<AgentSourceCollectionStatus> statuses;

  Date now() const { return options.clock->now(); }
  /// agent-imports/<UUID>: the originals and snapshots of one chat.
  std::filesystem::path chatFolder(const Uuid& transcriptID) const;
  void saveManifest() { manifest.save(manifestFile); }
};

/// One enabled source while it is collected.
struct CollectedSource {
  const AgentTranscriptSource* source = nullptr;
  AgentTranscriptProvider provider = AgentTranscriptProvider::claudeCode;
  bool exportsNotes = true;
  std::filesystem::path input;        ///< Expanded, standardised and resolved.
  std::filesystem::path destination;  ///< Likewise; "disabled-export" when notes are off.
  bool codexExported = false;         ///< The input is the store's own Codex export folder.
};

/// One input file while its conversations are stored.
struct InputFile {
  std::filesystem::path path;
  /// The path as text, with the bytes of a name that is not UTF-8 escaped: what rows, chat keys and
  /// messages hold, the same in every run.
  std::string text;
  std::string bytes;                                 ///< Released once parsed, but for an exported Codex thread.
  std::optional<std::int64_t> size;                  ///< Taken before the read.
  std::optional<std::int64_t> modifiedMilliseconds;  ///< Taken before the read.
  /// False while a file of several conversations is stored: its rows get the stamps only after its
  /// last conversation, so that a run stopped midway never lets later runs skip the file.
  bool stampsRows = true;
};

}  // namespace tessaryn
