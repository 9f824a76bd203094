#pragma once

#include <array>
#include <boost/describe.hpp>
#include <optional>
#include <string_view>

namespace tessaryn {

/// Where transcripts are kept: in the store only, or also as Markdown notes in folders. Coded as its
/// case name; made from text only by an exact match.
enum class TranscriptStorageMode { tessarynOnly, folderExport };
BOOST_DESCRIBE_ENUM(TranscriptStorageMode, tessarynOnly, folderExport)

inline constexpr std::array allTranscriptStorageModes = {TranscriptStorageMode::tessarynOnly,
                                                         TranscriptStorageMode::folderExport};

/// "Tessaryn only" or "Tessaryn + Markdown folder".
std::string_view displayName(TranscriptStorageMode mode);

/// "tessarynOnly" or "folderExport".
std::string_view rawValue(TranscriptStorageMode mode);

/// The mode whose raw value is exactly `rawValue`, or nothing.
std::optional<TranscriptStorageMode> transcriptStorageMode(std::string_view rawValue);

}  // namespace tessaryn
