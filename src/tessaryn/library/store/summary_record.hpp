#pragma once

#include <filesystem>

#include "tessaryn/foundation/os/file_descriptor.hpp"
#include "tessaryn/library/model/transcript_summary.hpp"

namespace tessaryn {

/// The list row of the transcript document open as `document` (at `path`, for errors), read
/// without decoding its passages: only "id", "title", "startedAt", "endedAt", "segments" (counted,
/// its elements skipped unbuilt), "exports" (tested for emptiness the same way), "source" and three
/// keys of "agentProvenance" are read, and the text streams past in small blocks, so memory does not
/// grow with the document. Equal to `TranscriptSummary::of` the decoded document.
///
/// Throws the file system's error when reading fails and `json::DecodingError` when a key that the
/// row needs is missing or malformed, or the text is not JSON.
TranscriptSummary readSummaryRecord(const FileDescriptor& document, const std::filesystem::path& path);

}  // namespace tessaryn
