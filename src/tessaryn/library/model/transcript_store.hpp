#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "tessaryn/foundation/core/uuid.hpp"
#include "tessaryn/library/model/transcript.hpp"
#include "tessaryn/library/model/transcript_summary.hpp"

namespace tessaryn {

/// Where transcripts, their list rows and their recording folders live. Every call is synchronous
/// and passes its failures on; locking writers against each other is the implementation's business.
class TranscriptStore {
 public:
  virtual ~TranscriptStore() = default;

  /// Stores the transcript under its `id`, replacing a stored one.
  virtual void save(const Transcript& transcript) = 0;
  /// Compare and write: stores `transcript` only when the stored transcript with its id is still
  /// `expected` (both absent, or both present and equal), and says whether it wrote. Edits that read
  /// a transcript, change it and write it back use this, so that a concurrent writer is never undone.
  virtual bool saveIfUnchanged(const Transcript& transcript, const std::optional<Transcript>& expected) = 0;
  /// Throws `TessarynError::notFound` with the id when no transcript is stored under it.
  virtual Transcript load(const Uuid& id) = 0;
  /// One row per stored transcript.
  virtual std::vector<TranscriptSummary> list() = 0;
  /// Removes the transcript and everything stored for it.
  virtual void deleteTranscript(const Uuid& id) = 0;
  /// The recording's session folder, created when missing; the track files go there.
  virtual std::filesystem::path sessionDirectory(const Uuid& id) = 0;
  /// Deletes the session folder with the recorded audio; a missing folder is no error.
  virtual void removeSessionDirectory(const Uuid& id) = 0;
  /// The bytes held in the session folder; 0 when there is none.
  virtual std::int64_t sessionBytes(const Uuid& id) = 0;

  /// The sum of `sessionBytes` over the rows of `list()`, in list order. The first failure ends it.
  std::int64_t totalSessionBytes();

 protected:
  TranscriptStore() = default;
  TranscriptStore(const TranscriptStore&) = default;
  TranscriptStore& operator=(const TranscriptStore&) = default;
};

}  // namespace tessaryn
