#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "tessaryn/foundation/os/left_over_files.hpp"

/// The stored originals in a chat's folder, one for each revision of the chat: which of them holds
/// an original, and what a killed run left of them. Only the holder of the collection lease may call
/// these.
namespace tessaryn::ChatOriginals {

/// Originals from this size on are kept compressed when that makes them smaller.
inline constexpr std::uint64_t compressionThreshold = 65'536;

/// What a revision holds of an original.
enum class Comparison : std::uint8_t {
  same,       ///< The stored copy, or the retired digest, is of these bytes.
  different,  ///< It is of other bytes.
  lost,       ///< Nothing of the revision is stored: no copy in any form and no digest.
};

/// Compares `original` with what the revision `source` ("<revision>.source" in a chat's folder)
/// holds. A stored copy that cannot be read, or is damaged, throws.
Comparison compare(const std::filesystem::path& source, std::string_view original);

/// The revision in `chatFolder`, other than `except`, whose stored copy holds `original` and that no
/// note was exported for: one that a run stored before it was stopped. A copy that cannot be
/// compared, and a retired revision, which keeps only a digest, are passed over.
std::optional<std::string> revisionHolding(const std::filesystem::path& chatFolder, std::string_view original,
                                           std::string_view except = {});

/// Compresses a taken-up revision's original, one that a stopped run stored, while it is still only
/// a plain copy with nothing at its archive's name and its `size` is large enough: a run stopped
/// after it stored the original and before the compression began leaves nothing else that asks for
/// it. Throws as `RawSourceArchive::compress` does; the plain copy is then kept.
void compressTakenUpOriginal(const std::filesystem::path& source, std::uint64_t size);

/// Completes the compression of originals that a killed run cut short in a chat's folder, as a sweep
/// left it: a plain original beside its archive (killed once the archive was in place) is removed
/// once the archive proves to hold its bytes, and when a temporary archive was swept away, each
/// plain original large enough is compressed again. What does not verify, or cannot be compressed,
/// is left as it is.
void finishCutShortCompressions(const SweptFolder& chatFolder);

}  // namespace tessaryn::ChatOriginals
