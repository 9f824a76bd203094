// Any bytes as the stored forms of an imported original and as the archive manifest.
//
// The input is cut at "\n--frame--\n": its first piece is a single-file archive (kept under two
// revisions), a retired-digest marker and a manifest; the second is a frame folder's "frame-count"
// and each later piece one of its frames. Every reader gives a result or refuses with its
// documented error (TessarynError, the JSON reader's DecodingError, or the file system's error for a
// frame a count names but the folder lacks). What is read must agree across readers, and sharing
// frames must leave every original reading as it did before.
#include <fcntl.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_input.hpp"
#include "scratch_folder.hpp"
#include "tessaryn/foundation/core/sha256.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/core/uuid.hpp"
#include "tessaryn/foundation/json/coding_error.hpp"
#include "tessaryn/foundation/os/file_descriptor.hpp"
#include "tessaryn/library/archive/raw_source_archive.hpp"
#include "tessaryn/library/collection/archive_manifest.hpp"
#include "tessaryn/library/maintenance/compression/shared_frames.hpp"

namespace {

namespace fs = std::filesystem;
namespace archive = tessaryn::RawSourceArchive;
using tessaryn::Uuid;

constexpr std::string_view pieceSeparator = "\n--frame--\n";

const Uuid chatID = *Uuid::parse("6F1C2B3A-0000-4000-8000-000000000001");
const Uuid firstRevision = *Uuid::parse("6F1C2B3A-0000-4000-8000-0000000000A1");
const Uuid secondRevision = *Uuid::parse("6F1C2B3A-0000-4000-8000-0000000000A2");
const Uuid framedRevision = *Uuid::parse("6F1C2B3A-0000-4000-8000-0000000000A3");
const Uuid retiredRevision = *Uuid::parse("6F1C2B3A-0000-4000-8000-0000000000A4");

using tessaryn::fuzzing::require;

// What a reader gave, or nothing when it refused in a documented way.
template <class Read>
auto readOrRefused(Read read) {
  return tessaryn::fuzzing::readOrRefused<tessaryn::TessarynError, tessaryn::json::DecodingError, fs::filesystem_error>(
      read);
}

std::vector<std::string_view> piecesOf(std::string_view bytes) {
  std::vector<std::string_view> pieces;
  for (;;) {
    const std::size_t end = bytes.find(pieceSeparator);
    if (end == std::string_view::npos || pieces.size() > archive::maximumFolderFrames) break;
    pieces.push_back(bytes.substr(0, end));
    bytes.remove_prefix(end + pieceSeparator.size());
  }
  pieces.push_back(bytes);
  return pieces;
}

std::string digestText(const tessaryn::Sha256Digest& digest) { return {digest.begin(), digest.end()}; }

std::string chunksOf(const fs::path& stored) {
  std::string content;
  archive::readChunks(stored, [&](std::string_view chunk) { content += chunk; });
  return content;
}

fs::path sourceOf(const fs::path& chat, const Uuid& revision) { return chat / (revision.text() + ".source"); }

void writeFrameFolder(const fs::path& folder, const std::vector<std::string_view>& pieces) {
  fs::create_directory(folder);
  tessaryn::fuzzing::writeBytes(folder / "frame-count", pieces[1]);
  for (std::size_t index = 2; index < pieces.size(); ++index) {
    char name[32];
    std::snprintf(name, sizeof name, "%04zu.frame", index - 2);
    tessaryn::fuzzing::writeBytes(folder / name, pieces[index]);
  }
}

// A chat folder of the store holding every stored form the input makes.
fs::path writeChat(const fs::path& store, const std::vector<std::string_view>& pieces) {
  const fs::path chat = store / "agent-imports" / chatID.text();
  fs::create_directories(chat);
  for (const Uuid& revision : {firstRevision, secondRevision}) {
    tessaryn::fuzzing::writeBytes(archive::archiveLocation(sourceOf(chat, revision)), pieces[0]);
  }
  tessaryn::fuzzing::writeBytes(archive::retiredDigestLocation(sourceOf(chat, retiredRevision)), pieces[0]);
  if (pieces.size() > 1) writeFrameFolder(archive::framesLocation(sourceOf(chat, framedRevision)), pieces);
  return chat;
}

void checkSingleFileArchive(const fs::path& chat, const fs::path& scratch) {
  const fs::path source = sourceOf(chat, firstRevision);
  const fs::path stored = archive::archiveLocation(source);
  const auto content = readOrRefused([&] { return chunksOf(stored); });
  const bool framesValid = readOrRefused([&] { return (archive::validateFrames(stored), true); }).has_value();
  if (!content) return;

  require(framesValid);
  require(archive::storedData(source) == *content);
  tessaryn::Sha256 hasher;
  hasher.update(*content);
  require(digestText(archive::contentDigest(stored)) == digestText(hasher.finish()));
  require(archive::storedCopyMatches(source, *content));

  const fs::path plain = scratch / "plain.source";
  tessaryn::fuzzing::writeBytes(plain, *content);
  archive::verifyArchive(stored, plain);
  archive::verifyCopy(archive::archiveLocation(sourceOf(chat, secondRevision)), stored);
  archive::verifyCopy(plain, stored);
}

// A frame folder that reads copies to a single-file archive of the same frames and content.
void checkFrameFolder(const fs::path& chat, const fs::path& scratch) {
  const fs::path folder = archive::framesLocation(sourceOf(chat, framedRevision));
  if (!fs::exists(folder)) return;
  const auto content = readOrRefused([&] { return chunksOf(folder); });
  if (!content) return;

  archive::validateFrames(folder);
  const fs::path copy = scratch / "copy.source.traw";
  {
    const auto target = tessaryn::FileDescriptor::open(copy, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    archive::copyStoredForm(folder, target, copy);
  }
  require(chunksOf(copy) == *content);
  archive::verifyCopy(copy, folder);
}

void checkRetiredDigest(const fs::path& chat, std::string_view marker) {
  const fs::path source = sourceOf(chat, retiredRevision);
  const auto digest = archive::retiredDigest(source);
  require(digest.has_value() == (marker.size() == archive::digestLength));
  require(archive::isRetired(source) == digest.has_value());
  if (digest) require(digestText(*digest) == marker);
}

void checkNames(std::string_view name) {
  const auto revision = archive::revisionID(name);
  require(archive::isFileSourceName(name) + archive::isFramesSourceName(name) == revision.has_value());
}

// The content of every stored revision, or nothing for one that does not read.
std::vector<std::optional<std::string>> contentsOf(const fs::path& chat) {
  std::vector<std::optional<std::string>> contents;
  for (const Uuid& revision : {firstRevision, secondRevision, framedRevision}) {
    contents.push_back(readOrRefused([&] { return archive::storedData(sourceOf(chat, revision)); }));
  }
  return contents;
}

void checkFrameSharing(const fs::path& store, const fs::path& chat) {
  const auto before = contentsOf(chat);
  tessaryn::shareOriginalFrames(store);
  require(contentsOf(chat) == before);
}

void checkManifest(const fs::path& scratch, std::string_view bytes) {
  const fs::path file = scratch / "manifest.json";
  tessaryn::fuzzing::writeBytes(file, bytes);
  auto manifest = readOrRefused([&] { return tessaryn::ArchiveManifest::load(file); });
  if (!manifest) return;

  // Decoding what was encoded gives the same rows and the same bytes again.
  manifest->save(file);
  const auto again = tessaryn::ArchiveManifest::load(file);
  require(again.rows() == manifest->rows() && again.encoded() == manifest->encoded());
  for (std::size_t index = 0; index < manifest->size(); ++index) {
    const auto& row = (*manifest)[index];
    const auto found = manifest->find(row.provider, row.externalID);
    const auto foundTranscript = manifest->findTranscript(row.transcriptID);
    require(found && *found <= index && foundTranscript && *foundTranscript <= index);
    if (row.inputPath) require(!manifest->rowsOfInput(row.provider, *row.inputPath).empty());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const tessaryn::fuzzing::ScratchFolder scratch;
  const std::string_view bytes = tessaryn::fuzzing::bytesOf(data, size);
  const auto pieces = piecesOf(bytes);

  const fs::path store = scratch.emptied("store");
  const fs::path chat = writeChat(store, pieces);
  checkSingleFileArchive(chat, scratch.path());
  checkFrameFolder(chat, scratch.path());
  checkRetiredDigest(chat, pieces[0]);
  checkNames(pieces[0]);
  checkFrameSharing(store, chat);
  checkManifest(scratch.path(), pieces[0]);
  return 0;
}
