#pragma once

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/library/model/transcript_store.hpp"

namespace tessaryn::testing {

/// A transcript store that keeps transcripts in memory and session folders below a folder of the
/// test's own. It lists rows newest first (equal starts by UUID text), as the library does, and can
/// be told to fail.
class MemoryTranscriptStore : public TranscriptStore {
 public:
  explicit MemoryTranscriptStore(std::filesystem::path sessionsRoot) : sessionsRoot_(std::move(sessionsRoot)) {}

  void save(const Transcript& transcript) override {
    throwIfFailing();
    transcripts[transcript.id] = transcript;
  }

  bool saveIfUnchanged(const Transcript& transcript, const std::optional<Transcript>& expected) override {
    throwIfFailing();
    const auto found = transcripts.find(transcript.id);
    const bool stored = found != transcripts.end();
    if (stored != expected.has_value()) return false;
    if (stored && !(found->second == *expected)) return false;
    transcripts[transcript.id] = transcript;
    return true;
  }

  Transcript load(const Uuid& id) override {
    throwIfFailing();
    const auto found = transcripts.find(id);
    if (found == transcripts.end()) throw TessarynError::notFound(id);
    return found->second;
  }

  std::vector<TranscriptSummary> list() override {
    throwIfFailing();
    std::vector<TranscriptSummary> rows;
    for (const auto& [id, transcript] : transcripts) rows.push_back(TranscriptSummary::of(transcript));
    std::ranges::sort(rows, [](const TranscriptSummary& a, const TranscriptSummary& b) {
      if (a.startedAt != b.startedAt) return a.startedAt > b.startedAt;
      return a.id.text() < b.id.text();
    });
    return rows;
  }

  void deleteTranscript(const Uuid& id) override {
    throwIfFailing();
    transcripts.erase(id);
    removeSessionDirectory(id);
  }

  std::filesystem::path sessionDirectory(const Uuid& id) override {
    throwIfFailing();
    const auto folder = folderOf(id);
    std::filesystem::create_directories(folder);
    return folder;
  }

  void removeSessionDirectory(const Uuid& id) override {
    throwIfFailing();
    std::filesystem::remove_all(folderOf(id));
  }

  std::int64_t sessionBytes(const Uuid& id) override {
    throwIfFailing();
    if (failingSessionBytes.contains(id)) throw TessarynError::configuration("The session folder cannot be read.");
    std::int64_t total = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folderOf(id), error)) {
      if (entry.is_regular_file()) total += static_cast<std::int64_t>(entry.file_size());
    }
    return total;
  }

  std::map<Uuid, Transcript> transcripts;
  /// When set, every call throws it.
  std::optional<TessarynError> failure;
  /// Transcripts whose `sessionBytes` throws.
  std::set<Uuid> failingSessionBytes;

 private:
  std::filesystem::path folderOf(const Uuid& id) const { return sessionsRoot_ / id.text(); }

  void throwIfFailing() const {
    if (failure) throw *failure;
  }

  std::filesystem::path sessionsRoot_;
};

}  // namespace tessaryn::testing
