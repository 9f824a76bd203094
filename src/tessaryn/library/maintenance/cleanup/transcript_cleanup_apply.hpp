#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tessaryn/library/config/app_config.hpp"
#include "tessaryn/library/maintenance/cleanup/cleanup_context.hpp"
#include "tessaryn/library/maintenance/cleanup/transcript_cleanup_plan.hpp"
#include "tessaryn/library/maintenance/trash_hand_over.hpp"

namespace tessaryn {

/// What an applied cleanup did.
struct TranscriptCleanupResult {
  std::int64_t completed = 0;               ///< Selections fully handled, counted from the first.
  std::vector<std::string> errors;          ///< Empty on success; one sentence when the run stopped part way.
  std::vector<std::string> trashLocations;  ///< Every item moved to the Trash, in order.

  bool operator==(const TranscriptCleanupResult&) const = default;
};

/// Carries out a reviewed plan, trusting nothing in it. It claims storage maintenance (the folder
/// "storage-cleanup.lock", taken over when a killed run left it), takes the collection lease, refuses while the search
/// index is updated or a reader is live, and proves the library still is what was reviewed (a fresh review for most
/// kinds, fresh stamps and manifest bytes for the others) before it touches the first item. Then,
/// item by item, it proves the item again, journals the start, acts (to the Trash, shared with its
/// primary, or compressed) and journals the end in "cleanup-history/<plan id>.jsonl".
///
/// A failure before the first item is thrown, with every claim released; a failure or stop during
/// the items ends the run after the last finished one and is reported in the result's one error.
TranscriptCleanupResult applyCleanup(const TranscriptCleanupPlan& plan, const AppConfig& config,
                                     const MoveToTrash& moveToTrash, const CleanupContext& context = {});

/// The most superseded originals one automatic run moves to the Trash.
inline constexpr std::int64_t automaticOlderRevisionLimit = 100;

/// Reviews and at once applies the removal of at most 100 superseded originals, unless the settings
/// turn it off or there is no manifest of imported chats. Errors of the review and the apply pass
/// through.
TranscriptCleanupResult removeOlderOriginalsAutomatically(const AppConfig& config, const MoveToTrash& moveToTrash,
                                                          const CleanupContext& context = {});

}  // namespace tessaryn
