#pragma once

#include <array>
#include <boost/describe.hpp>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tessaryn {

/// The eight tidy-ups of the library root that are reviewed first and applied only after the user has
/// seen what they will do. The case name is the stored name: the kind of a journal and of a storage
/// opportunity.
enum class TranscriptCleanupKind : std::uint8_t {
  searchCache,
  migrationBackups,
  oldExportSnapshots,
  olderSourceRevisions,
  duplicateSources,
  duplicateSnapshots,
  compressSources,
  retireExportSnapshots,
};
BOOST_DESCRIBE_ENUM(TranscriptCleanupKind, searchCache, migrationBackups, oldExportSnapshots, olderSourceRevisions,
                    duplicateSources, duplicateSnapshots, compressSources, retireExportSnapshots)

/// Every kind, in the order the user interface lists them.
inline constexpr std::array<TranscriptCleanupKind, 8> allCleanupKinds{
    TranscriptCleanupKind::searchCache,        TranscriptCleanupKind::migrationBackups,
    TranscriptCleanupKind::oldExportSnapshots, TranscriptCleanupKind::olderSourceRevisions,
    TranscriptCleanupKind::duplicateSources,   TranscriptCleanupKind::duplicateSnapshots,
    TranscriptCleanupKind::compressSources,    TranscriptCleanupKind::retireExportSnapshots,
};

/// The stored name, "searchCache" and so on.
std::string_view rawValue(TranscriptCleanupKind kind);
/// The kind whose stored name is exactly `text`, letter case included, or nothing.
std::optional<TranscriptCleanupKind> cleanupKindNamed(std::string_view text);

/// The title and the description shown to people.
std::string_view title(TranscriptCleanupKind kind);
std::string_view detail(TranscriptCleanupKind kind);

/// Whether the kind replaces identical copies with shared storage rather than removing or compressing.
bool sharesFiles(TranscriptCleanupKind kind);

}  // namespace tessaryn
