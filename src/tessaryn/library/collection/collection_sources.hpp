#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "tessaryn/library/collection/collection_run.hpp"

namespace tessaryn {

/// How the walk over the sources goes on after one source.
enum class SourceOutcome : std::uint8_t { collected, paused };

/// Collects one enabled source: checks its folders, lists its input files (exporting the Codex
/// history or discovering Copilot files first where the source needs it), skips unchanged files,
/// and stores the conversations of the others. Every failure becomes a message of the run; the
/// source's status is appended at its end. `paused` when free space ran low: the run ends.
SourceOutcome collectSource(CollectionRun& run, const AgentTranscriptSource& source);

/// The file-size and modification stamps of an input file, as rows record them.
struct InputStamp {
  std::optional<std::int64_t> size;
  std::optional<std::int64_t> modifiedMilliseconds;
};

/// Whether a manifest row was stored from this file of this provider.
bool isRow(const AgentArchiveEntry& row, AgentTranscriptProvider provider, const std::filesystem::path& file);

/// Whether a row of an input file lets the file be skipped: its stamps equal the file's (absent
/// equals absent) and its outputs are in place: for a source that exports notes its note in the
/// destination, otherwise its transcript and a stored or retired original.
bool isUnchanged(const AgentArchiveEntry& row, const InputStamp& stamp, const CollectedSource& source,
                 const CollectionRun& run);

}  // namespace tessaryn
