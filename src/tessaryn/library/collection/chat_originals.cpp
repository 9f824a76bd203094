#include "tessaryn/library/collection/chat_originals.hpp"

#include <algorithm>
#include <exception>
#include <set>
#include <system_error>
#include <vector>

#include "tessaryn/foundation/os/entry_lookup.hpp"
#include "tessaryn/library/archive/chat_folder_builds.hpp"
#include "tessaryn/library/archive/raw_source_archive.hpp"
#include "tessaryn/library/collection/agent_note_files.hpp"

namespace tessaryn::ChatOriginals {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view plainSuffix = ".source";
constexpr std::string_view archiveExtension = ".traw";
constexpr std::string_view archiveSuffix = ".source.traw";

// Every name under which a revision keeps anything: its stored forms and its digest.
bool isLost(const fs::path& source) {
  for (const fs::path& item :
       {source, RawSourceArchive::archiveLocation(source), RawSourceArchive::framesLocation(source),
        RawSourceArchive::retiredDigestLocation(source)}) {
    if (entryIsPresent(item)) return false;
  }
  return true;
}

// The revisions named in a chat's folder by any of their stored forms, but for those whose note was
// exported: a finished revision, never one that a stopped run left.
std::set<std::string> revisionsIn(const fs::path& chatFolder) {
  std::set<std::string> revisions;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(chatFolder, error)) {
    const std::string name = entry.path().filename().string();
    if (RawSourceArchive::revisionID(name)) revisions.insert(name.substr(0, name.find(plainSuffix)));
  }
  std::erase_if(revisions, [&](const std::string& revision) {
    return entryIsPresent(chatFolder / AgentNoteFiles::snapshotName(revision));
  });
  return revisions;
}

bool isPlainOriginalName(std::string_view name) {
  return name.ends_with(plainSuffix) && RawSourceArchive::revisionID(name).has_value();
}

bool compressionWasCutShort(const SweptFolder& chatFolder) {
  return std::ranges::any_of(chatFolder.removed, [](const std::string& name) {
    return ChatFolderBuilds::buildNamed(name) == ChatFolderBuilds::Build::compressedArchive;
  });
}

// Whether the source is now kept compressed. Compression verifies an archive found beside its
// source before it removes the source, and keeps the source whenever anything fails: the plain
// original then stays the stored one.
bool compressIfLarge(const fs::path& source, bool archiveBeside) {
  try {
    const bool large =
        archiveBeside || RawSourceArchive::stamp(source).size >= static_cast<std::int64_t>(compressionThreshold);
    return large && RawSourceArchive::compress(source);
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

Comparison compare(const fs::path& source, std::string_view original) {
  if (isLost(source)) return Comparison::lost;
  return RawSourceArchive::storedCopyMatches(source, original) ? Comparison::same : Comparison::different;
}

std::optional<std::string> revisionHolding(const fs::path& chatFolder, std::string_view original,
                                           std::string_view except) {
  for (const std::string& revision : revisionsIn(chatFolder)) {
    if (revision == except) continue;
    const fs::path source = chatFolder / (revision + std::string(plainSuffix));
    try {
      if (!RawSourceArchive::isRetired(source) && RawSourceArchive::storedCopyMatches(source, original))
        return revision;
    } catch (const std::exception&) {
      continue;
    }
  }
  return std::nullopt;
}

void compressTakenUpOriginal(const fs::path& source, std::uint64_t size) {
  if (size < compressionThreshold || entryIsPresent(RawSourceArchive::archiveLocation(source))) return;
  if (RawSourceArchive::storedCopyLocation(source) == source) RawSourceArchive::compress(source);
}

void finishCutShortCompressions(const SweptFolder& chatFolder) {
  // Most folders hold no plain original beside an archive: the listing is only looked through.
  std::vector<std::string_view> plain;
  std::vector<std::string_view> archives;
  for (const std::string& name : chatFolder.remaining) {
    if (isPlainOriginalName(name)) plain.push_back(name);
    if (name.ends_with(archiveSuffix)) archives.push_back(name);
  }
  const bool cutShort = !plain.empty() && compressionWasCutShort(chatFolder);
  for (const std::string_view name : plain) {
    const bool archiveBeside = std::ranges::any_of(archives, [&](std::string_view archive) {
      return archive.size() == name.size() + archiveExtension.size() && archive.starts_with(name);
    });
    if (archiveBeside || cutShort) compressIfLarge(chatFolder.path / name, archiveBeside);
  }
}

}  // namespace tessaryn::ChatOriginals
