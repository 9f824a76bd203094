#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tessaryn/library/collection/agent_archive_entry.hpp"

namespace tessaryn {

/// "manifest.json" in "agent-imports": the rows of every stored chat, in order. Lookups take the
/// first matching row; new rows go to the end and a replaced row keeps its place. Only holders of
/// the collection lease read or write it.
///
/// The file is rewritten whole after every stored chat, so the rows are kept indexed and encoded: a
/// save writes the kept texts without encoding the unchanged rows again. A row that is appended or
/// replaced is encoded at once, so a row without a JSON form is refused there; the rows read from
/// the file are encoded at the first save, so a run that changes nothing encodes none.
class ArchiveManifest {
 public:
  ArchiveManifest() = default;
  explicit ArchiveManifest(std::vector<AgentArchiveEntry> rows);

  /// The rows of the file; none when there is no file. Throws the read or decoding error.
  static ArchiveManifest load(const std::filesystem::path& file);
  /// Writes every row atomically; the encoding is that of the product JSON coder for the list.
  void save(const std::filesystem::path& file);
  /// Whether the rows are known to be those of the file: read from it (none for no file), and every
  /// change since saved. A save that failed leaves the file behind the rows.
  bool matchesFile() const { return matchesFile_; }
  /// The file's bytes as `save` writes them.
  std::string encoded() const;

  const std::vector<AgentArchiveEntry>& rows() const { return rows_; }
  const AgentArchiveEntry& operator[](std::size_t index) const { return rows_[index]; }
  std::size_t size() const { return rows_.size(); }

  /// The first row of the provider with exactly this identifier.
  std::optional<std::size_t> find(std::string_view provider, std::string_view externalID) const;
  /// Every row of the provider whose `inputPath` is `path`, in order.
  const std::vector<std::size_t>& rowsOfInput(std::string_view provider, std::string_view path) const;
  /// The first row of the transcript.
  std::optional<std::size_t> findTranscript(const Uuid& transcriptID) const;

  /// Replaces the row at `index`.
  void replace(std::size_t index, AgentArchiveEntry row);
  /// Appends a row and returns its index.
  std::size_t append(AgentArchiveEntry row);

 private:
  /// The row's text inside the stored list, encoded now when it was not yet.
  const std::string& keptEncoding(std::size_t position) const;
  void index(std::size_t position);
  void reindex();

  std::vector<AgentArchiveEntry> rows_;
  /// The text of each row inside the stored list; nothing for a row read from the file until a save
  /// needs it.
  mutable std::vector<std::optional<std::string>> encodedRows_;
  std::unordered_map<std::string, std::size_t> byIdentifier_;
  std::unordered_map<std::string, std::vector<std::size_t>> byInput_;
  std::unordered_map<Uuid, std::size_t> byTranscript_;
  bool matchesFile_ = false;
};

}  // namespace tessaryn
