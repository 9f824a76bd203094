#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/foundation/core/uuid.hpp"
#include "tessaryn/foundation/os/file_lock.hpp"
#include "tessaryn/library/model/transcript_store.hpp"

namespace tessaryn {

/// The transcript store on disk: one JSON document per transcript below a root that the caller
/// chooses, a cache of list rows beside them, one session folder per recording and one folder of
/// voice review clips per transcript. docs/formats/transcript-store.md gives the layout.
///
/// What callers may rely on:
/// - Documents and cache entries are only ever replaced whole, by atomic rename, so a reader sees a
///   document either as it was or as it is, never half written, and the store keeps nothing in
///   memory: two stores on one root, in one process or several, see the same data.
/// - Writers in every process serialise on the root's "canonical-write.lock": `save`,
///   `deleteTranscript`, `saveIfUnchanged` and `purgeVoiceData` each take it themselves, waiting for
///   it. The lock is not re-entrant: a caller that already holds it and calls one of these blocks for
///   ever. Such a caller writes with `writeTranscript`, which takes no lock.
/// - Reads (`load`, `list`, `sessionBytes`) and the session-folder calls take no lock and may run
///   beside a writer.
/// - Failures of the file system and of decoding reach the caller unchanged; the lock's own refusals
///   are `TessarynError` (configuration) with the sentences of `FileLock`. When a lock is not
///   obtained, nothing is read or written.
class JSONFileStore final : public TranscriptStore {
 public:
  static constexpr std::string_view canonicalWriteLockName = "canonical-write.lock";
  static constexpr std::string_view batchImportLockName = "batch-import.lock";

  /// The largest document the store reads, and so the largest it writes.
  static constexpr std::size_t largestDocumentBytes = std::size_t{256} << 20;

  /// A document that a listing passed over, and why.
  struct PassedOverDocument {
    std::filesystem::path document;
    std::string reason;  ///< A sentence for people.

    bool operator==(const PassedOverDocument&) const = default;
  };

  /// The rows of a listing, and the documents it could not read.
  struct Listing {
    std::vector<TranscriptSummary> rows;
    std::vector<PassedOverDocument> passedOver;
  };

  /// Nothing is created on disk until an operation needs it.
  explicit JSONFileStore(std::filesystem::path root);

  /// The stored form of `transcript`, as every write of this store makes it. Throws
  /// `TessarynError` (configuration) when it would be larger than the store reads back, so a
  /// caller that must not write anything else of a transcript that cannot be stored asks first.
  static std::string storedForm(const Transcript& transcript);

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path transcriptsDirectory() const;
  std::filesystem::path summariesDirectory() const;
  /// transcripts/<UUID>.json.
  std::filesystem::path transcriptFile(const Uuid& id) const;
  /// voice-snippets/<UUID>/, which is not created here.
  std::filesystem::path voiceSnippetsDirectory(const Uuid& id) const;

  /// Writes the document under the canonical write lock and drops its cached row.
  void save(const Transcript& transcript) override;
  /// Under the canonical write lock, which every write of a document holds, removes the temporary
  /// files that writes killed before their rename left in transcripts/ (".<UUID>.json.<uuid>.tmp",
  /// whole private documents under hidden names). Nothing else is touched, and nothing fails it but
  /// the lock.
  void removeStaleTemporaries();
  /// Throws `TessarynError::notFound` when no document is stored under the id.
  Transcript load(const Uuid& id) override;
  /// The rows of `listing()`.
  std::vector<TranscriptSummary> list() override;
  /// Every stored transcript's row, newest `startedAt` first; rows with equal starts keep the
  /// folder's listing order. A row comes from its cache entry when that was made from the document
  /// as it is now, and otherwise from the document itself without decoding its passages. A document
  /// removed while the listing runs is left out. A document that cannot be read (larger than the
  /// store reads, or refused by the file system) or that reads but does not decode is passed over
  /// and named in `passedOver`, so that one document never hides the library; an entry that is no
  /// regular file fails the whole listing. `list()` passes over only the documents that cannot be
  /// read: one that does not decode fails it with its `json::DecodingError`.
  Listing listing();
  /// Under the canonical write lock: removes the document, the transcript's saved processing
  /// failure (ignoring a failure of that), its cached row, its session folder and its voice clips, in
  /// that order. An unknown id is no error. A failure stops the steps that follow it.
  void deleteTranscript(const Uuid& id) override;
  /// sessions/<UUID>/, created with the folders above it when missing.
  std::filesystem::path sessionDirectory(const Uuid& id) override;
  void removeSessionDirectory(const Uuid& id) override;
  /// The bytes of the non-hidden files below sessions/<UUID>/; 0 when it is not a folder.
  std::int64_t sessionBytes(const Uuid& id) override;

  /// Writes the document and drops its cached row, taking no lock: for callers that already hold
  /// this root's "canonical-write.lock".
  void writeTranscript(const Transcript& transcript);

  /// Compare and write, under the canonical write lock: writes `transcript` only when the stored
  /// transcript with its id is still `expected` (both absent, or both present and equal), and says
  /// whether it wrote. A stored document that cannot be read fails, and nothing is written.
  bool saveIfUnchanged(const Transcript& transcript, const std::optional<Transcript>& expected) override;

  /// Compare and change, under the canonical write lock: when the transcript stored under
  /// `expected.id` is still `expected`, applies `change` to it and writes the result, and says
  /// whether it wrote. What `saveIfUnchanged` does with a changed copy of `expected`, for
  /// transcripts of many megabytes: no copy is held beside it, and `expected` is released once it
  /// was compared. `change` runs under the lock and must not call a writer of this store; what it
  /// throws is passed on, and nothing is written then.
  bool changeIfUnchanged(Transcript expected, const std::function<void(Transcript&)>& change);

  /// Under the canonical write lock, clears the voice data of one finished recording: its passage
  /// fingerprints, speaker embeddings and voice review clips (the clip files first). Returns false and
  /// changes nothing when the recording started after `cutoff`, has no end, waits for its speakers to
  /// be worked out again, or has no voice data. With `dryRun`, says what it would do and changes
  /// nothing. Throws `TessarynError::notFound` for an unknown id, and a failed clip removal before
  /// the document is rewritten.
  bool purgeVoiceData(const Uuid& id, Date cutoff, bool dryRun);

  /// Runs `body` while holding the root's "batch-import.lock", waiting for it, and returns what it
  /// returns; its failure is passed on after the lock is released. Nothing in the store takes this
  /// lock itself.
  template <class Body>
  auto withBatchImportLock(Body&& body) {
    return withFileLock(root_, batchImportLockName, true, std::forward<Body>(body));
  }

 private:
  enum class UndecodableDocuments : std::uint8_t { failTheListing, passOver };

  Listing listingWith(UndecodableDocuments undecodable);
  std::filesystem::path sessionFolder(const Uuid& id) const;
  std::filesystem::path cacheEntryFor(const std::filesystem::path& document) const;
  std::optional<TranscriptSummary> rowOf(const std::filesystem::path& document) const;
  std::optional<Transcript> loadIfStored(const Uuid& id);

  std::filesystem::path root_;
};

}  // namespace tessaryn
