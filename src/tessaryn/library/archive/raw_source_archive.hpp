#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/foundation/core/sha256.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/core/uuid.hpp"
#include "tessaryn/foundation/os/file_descriptor.hpp"

/// The stored forms of an imported original and the operations on them. docs/formats/raw-source-archive.md
/// gives the layouts byte for byte.
///
/// An original is named by its source location, "<revision UUID>.source" in its chat's folder. It is
/// kept as that plain file, as the single-file archive "<name>.traw" beside it (LZFSE frames of at
/// most 1 MiB each, between a header and an end marker), as the frame folder "<name>.tparts" (the
/// same frames, one file each, and a "frame-count"), or, once it has been moved out of the library,
/// only as the 32-byte SHA-256 digest "<name>.retired-sha256". The plain copy takes precedence, then
/// the archive, then the frame folder.
///
/// What callers may rely on:
/// - Every structural fault, a symbolic link anywhere on the path and an item of the wrong type fail
///   with `archiveVerificationFailed()`; file-system and decoder errors pass through unchanged, and a
///   stop request ends long walks with `Cancelled`, tested before every frame or chunk.
/// - Readers never change stored files and hold at most one frame in memory, except `storedData` and
///   `storedCopyMatches`, which hold the whole content.
/// - `compress` never removes the plain original unless an archive that decodes to exactly its
///   bytes is in place, synced with its folder, and the original's stamp did not change meanwhile.
/// - Nothing here takes a lock: the caller serialises access to a chat's folder (the collection
///   lease).
namespace tessaryn::RawSourceArchive {

/// The largest decoded chunk of one frame, and the size in which the writer cuts a source.
inline constexpr std::uint32_t maximumRawLength = 1'048'576;
/// The largest compressed payload of one frame.
inline constexpr std::uint32_t maximumCompressedLength = 1'114'112;
/// The most frames a frame folder holds.
inline constexpr std::uint32_t maximumFolderFrames = 4096;
/// The first eight bytes of every single-file archive: "TRAW1", CR, LF, NUL.
inline constexpr std::string_view header{"TRAW1\r\n\0", 8};
/// The length of a frame header: raw length and compressed length, 32-bit little-endian each.
inline constexpr std::size_t frameHeaderLength = 8;
/// The length of a retired digest.
inline constexpr std::size_t digestLength = 32;

inline constexpr std::string_view verificationFailedMessage =
    "Raw archive verification failed. Original files were kept.";
/// The one error of every structural fault.
TessarynError archiveVerificationFailed();

/// Receives one decoded chunk, or one stored frame (header and compressed bytes).
using ChunkBody = std::function<void(std::string_view chunk)>;
using FrameBody = std::function<void(std::uint32_t index, std::string_view frame)>;

// Locations and state.

/// "<source>.traw", the single-file archive beside a source.
std::filesystem::path archiveLocation(const std::filesystem::path& source);
/// "<source>.tparts", the frame folder beside a source.
std::filesystem::path framesLocation(const std::filesystem::path& source);
/// "<source>.retired-sha256", the retired-digest marker beside a source.
std::filesystem::path retiredDigestLocation(const std::filesystem::path& source);

/// The stored copy of a source: the plain file when something exists there, else the archive when
/// something exists there, else the frame folder. The item found must pass the path guard; when none
/// exists the file system's not-found error of the frame folder is thrown.
std::filesystem::path storedCopyLocation(const std::filesystem::path& source);
/// Whether `storedCopyLocation` succeeds. Never throws.
bool hasStoredCopy(const std::filesystem::path& source);
/// The digest of a valid retired-digest marker (a regular file of exactly 32 bytes), or nothing.
/// Never throws.
std::optional<Sha256Digest> retiredDigest(const std::filesystem::path& source);
/// A retired digest exists and no stored copy does. Never throws.
bool isRetired(const std::filesystem::path& source);

// Reading.

/// Calls `body` with each frame's decoded chunk, in order, for a single-file archive or a frame
/// folder (the extension "tparts"). A failure of `body` ends the walk and is passed on.
void readChunks(const std::filesystem::path& archive, const ChunkBody& body, const std::stop_token& stop = {});
/// The whole original content of a source, from its stored copy.
std::string storedData(const std::filesystem::path& source, const std::stop_token& stop = {});
/// The SHA-256 of the content of a stored copy: a plain ".source" file, or an archive form.
Sha256Digest contentDigest(const std::filesystem::path& storedCopy, const std::stop_token& stop = {});
/// The length of the content of a stored copy of any form: the size of a plain copy, the sum of the
/// raw lengths of an archive's frames, told from their headers without decoding them.
std::uint64_t contentLength(const std::filesystem::path& storedCopy);

// Walking stored frames without decoding them.

void forEachFrame(const std::filesystem::path& archive, const FrameBody& body, const std::stop_token& stop = {});
/// Checks the structure of every frame; decodes nothing.
void validateFrames(const std::filesystem::path& archive, const std::stop_token& stop = {});
/// The count in a frame folder's "frame-count": exactly 4 bytes, 1 to 4096.
std::uint32_t frameCount(const std::filesystem::path& frames);

// Names and the path guard.

/// The revision of an archived source's file name: a UUID followed by ".source.tparts",
/// ".source.traw" or ".source".
std::optional<Uuid> revisionID(std::string_view fileName);
/// A revision name in file form (".source" or ".source.traw").
bool isFileSourceName(std::string_view fileName);
/// A revision name of a frame folder (".source.tparts").
bool isFramesSourceName(std::string_view fileName);

enum class ItemType : std::uint8_t { regularFile, directory };
/// Fails unless neither the item nor any folder above it (the root aside) is a symbolic link and the
/// item is of `type`. Attributes that cannot be read fail with the file system's error.
void requireUnredirectedItem(const std::filesystem::path& item, ItemType type);

// Writing and comparing.

/// The identity of a plain file at one moment.
struct Stamp {
  std::int64_t size = 0;
  std::uint64_t inode = 0;
  std::int64_t modifiedNanoseconds = 0;  ///< Since 1970; compared exactly.

  bool operator==(const Stamp&) const = default;
};
/// The stamp of a plain file that passes the path guard.
Stamp stamp(const std::filesystem::path& plainFile);

/// Replaces a plain source by its single-file archive when that is smaller: true when the archive is
/// in place, verified, and the source removed; false, with nothing left behind, when the archive
/// would not be smaller. On failure the source is always kept.
bool compress(const std::filesystem::path& source, const std::stop_token& stop = {});
/// Succeeds only when the archive (either form) decodes to exactly the plain file's bytes.
void verifyArchive(const std::filesystem::path& archive, const std::filesystem::path& plainFile,
                   const std::stop_token& stop = {});
/// Succeeds only when a copy (a plain ".source" file or a single-file archive) holds the content of
/// a stored copy (any form); two archives must hold identical frames.
void verifyCopy(const std::filesystem::path& copy, const std::filesystem::path& storedCopy,
                const std::stop_token& stop = {});
/// Writes a stored copy to `target` in stored form: a plain file as it is, an archive form as a
/// single-file archive with the same frames. The caller owns, syncs and closes `target`.
void copyStoredForm(const std::filesystem::path& storedCopy, const FileDescriptor& target,
                    const std::filesystem::path& targetPath, const std::stop_token& stop = {});
/// Whether `bytes` are the stored original of a source; a retired source compares digests. A stored
/// copy whose content has another length is told apart without being decoded. Throws when there is
/// neither a stored copy nor a digest.
bool storedCopyMatches(const std::filesystem::path& source, std::string_view bytes, const std::stop_token& stop = {});
/// Writes a new "frame-count" of 1 to 4096 into a frame folder; an existing one is not replaced.
void writeFrameCount(std::uint32_t count, const std::filesystem::path& frames);

}  // namespace tessaryn::RawSourceArchive
