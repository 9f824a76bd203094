#pragma once

#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "tessaryn/activity/diary/memory_draft.hpp"
#include "tessaryn/activity/diary/narrative_draft.hpp"

namespace tessaryn {

// The model as the syntheses see it: blocking functions handed in by a back end. Each is called
// once at a time and never retried; what it throws ends the synthesis unchanged. The texts it is
// given are views that last for the call.

/// Whether a whole prompt (instructions included) fits the model's context.
using ActivityPromptFits = std::function<bool(std::string_view prompt, std::stop_token stop)>;

/// One generation of a memory draft, whose fact IDs are packet references ("E3").
using ActivityMemoryGeneration =
    std::function<ActivityMemoryDraft(std::string_view instructions, std::string_view prompt, std::stop_token stop)>;

/// One WRITE pass of a narrative: the proposed claims, citing packet references ("E0").
using ActivityNarrativeWriting = std::function<std::vector<ActivityNarrativeDraftClaim>(
    std::string_view instructions, std::string_view prompt, std::stop_token stop)>;

/// One VERIFY pass of a narrative: the numbers of the claims the model found fully supported.
using ActivityNarrativeVerification = std::function<std::vector<std::int64_t>(
    std::string_view instructions, std::string_view prompt, std::stop_token stop)>;

/// The key of a cached packet from its key text: the same text must give the same key in every run
/// and process. Never fails.
using ActivityPacketDigest = std::function<std::string(std::string_view keyText)>;

}  // namespace tessaryn
