#include "tessaryn/library/collection/archive_manifest.hpp"

#include "tessaryn/foundation/json/tessaryn_json.hpp"
#include "tessaryn/foundation/os/atomic_write.hpp"
#include "tessaryn/foundation/os/bounded_read.hpp"
#include "tessaryn/foundation/os/entry_lookup.hpp"

namespace tessaryn {
namespace {

// A manifest holds one row per chat; a gigabyte would be millions of chats.
constexpr std::size_t largestManifest = std::size_t{1} << 30;

std::string keyOf(std::string_view provider, std::string_view value) {
  std::string key(provider);
  key += '\0';
  key += value;
  return key;
}

// A row as it stands inside the stored list: its pretty form indented one level.
std::string encodedRow(const AgentArchiveEntry& row) {
  const std::string text = TessarynJSON::encode(row);
  std::string indented = "  ";
  indented.reserve(text.size() + text.size() / 16);
  for (const char character : text) {
    indented += character;
    if (character == '\n') indented += "  ";
  }
  return indented;
}

}  // namespace

ArchiveManifest::ArchiveManifest(std::vector<AgentArchiveEntry> rows)
    : rows_(std::move(rows)), encodedRows_(rows_.size()) {
  reindex();
}

ArchiveManifest ArchiveManifest::load(const std::filesystem::path& file) {
  // Only a manifest known to be absent reads as empty; one that could not be looked for would be
  // saved over by the run that took it for new.
  ArchiveManifest manifest;
  if (entryIsPresent(file)) {
    manifest =
        ArchiveManifest(TessarynJSON::decode<std::vector<AgentArchiveEntry>>(readRegularFile(file, largestManifest)));
  }
  manifest.matchesFile_ = true;
  return manifest;
}

std::string ArchiveManifest::encoded() const {
  if (rows_.empty()) return TessarynJSON::encode(std::vector<AgentArchiveEntry>());
  std::size_t length = 4;
  for (std::size_t position = 0; position < rows_.size(); ++position) length += keptEncoding(position).size() + 2;
  std::string text;
  text.reserve(length);
  text += "[\n";
  for (std::size_t position = 0; position < rows_.size(); ++position) {
    if (position > 0) text += ",\n";
    text += keptEncoding(position);
  }
  text += "\n]";
  return text;
}

const std::string& ArchiveManifest::keptEncoding(std::size_t position) const {
  std::optional<std::string>& kept = encodedRows_[position];
  return kept ? *kept : kept.emplace(encodedRow(rows_[position]));
}

void ArchiveManifest::save(const std::filesystem::path& file) {
  matchesFile_ = false;
  writeFileAtomically(file, encoded());
  matchesFile_ = true;
}

std::optional<std::size_t> ArchiveManifest::find(std::string_view provider, std::string_view externalID) const {
  const auto found = byIdentifier_.find(keyOf(provider, externalID));
  if (found == byIdentifier_.end()) return std::nullopt;
  return found->second;
}

const std::vector<std::size_t>& ArchiveManifest::rowsOfInput(std::string_view provider, std::string_view path) const {
  static const std::vector<std::size_t> none;
  const auto found = byInput_.find(keyOf(provider, path));
  return found == byInput_.end() ? none : found->second;
}

std::optional<std::size_t> ArchiveManifest::findTranscript(const Uuid& transcriptID) const {
  const auto found = byTranscript_.find(transcriptID);
  if (found == byTranscript_.end()) return std::nullopt;
  return found->second;
}

void ArchiveManifest::replace(std::size_t position, AgentArchiveEntry row) {
  const AgentArchiveEntry& old = rows_.at(position);
  const bool sameKeys = old.provider == row.provider && old.externalID == row.externalID &&
                        old.transcriptID == row.transcriptID && old.inputPath == row.inputPath;
  encodedRows_[position] = encodedRow(row);
  rows_[position] = std::move(row);
  matchesFile_ = false;
  if (!sameKeys) reindex();
}

std::size_t ArchiveManifest::append(AgentArchiveEntry row) {
  encodedRows_.emplace_back(encodedRow(row));
  rows_.push_back(std::move(row));
  matchesFile_ = false;
  index(rows_.size() - 1);
  return rows_.size() - 1;
}

// Indexes are built in row order and never overwrite an entry, so the first row wins.
void ArchiveManifest::index(std::size_t position) {
  const AgentArchiveEntry& row = rows_[position];
  byIdentifier_.try_emplace(keyOf(row.provider, row.externalID), position);
  byTranscript_.try_emplace(row.transcriptID, position);
  if (row.inputPath) byInput_[keyOf(row.provider, *row.inputPath)].push_back(position);
}

void ArchiveManifest::reindex() {
  byIdentifier_.clear();
  byInput_.clear();
  byTranscript_.clear();
  for (std::size_t position = 0; position < rows_.size(); ++position) index(position);
}

}  // namespace tessaryn
