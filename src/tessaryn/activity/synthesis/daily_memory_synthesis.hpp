#pragma once

#include <cstddef>
#include <stop_token>
#include <string_view>

#include "tessaryn/activity/diary/diary_request.hpp"
#include "tessaryn/activity/diary/diary_response.hpp"
#include "tessaryn/activity/synthesis/model_calls.hpp"

namespace tessaryn::ActivityMemorySynthesis {

// A day's memory can need many model calls, so it is written in slices. Each call makes at most two
// fresh model calls; every partial draft it gets is kept, under the digest of its call, in a cache
// that travels in the answer (`cachedPackets`, with `moreWork`) and comes back with the next request.
// A later call finds the partial passes already written in that cache and goes on from there, until
// one reaches the final pass and answers with the memory. Keys follow from the packet texts, so the
// cache serves as long as the evidence, the day's ID, the label and the packing stay the same.

inline constexpr std::size_t maximumCachedPackets = 64;
inline constexpr std::size_t maximumCacheBytes = 1048576;
/// A fresh partial call needs room for its packet after it.
inline constexpr std::size_t maximumPacketsBeforeCall = 63;
inline constexpr std::size_t maximumBytesBeforeCall = 917504;
inline constexpr std::size_t maximumFreshCalls = 2;
inline constexpr std::string_view packetKeyVersion = "daily-packet-v1";

/// The key text of a generation call: the version line, the label, the day's ID, the instructions
/// and the user prompt, joined by line feeds.
std::string packetKeyText(std::string_view model, std::string_view dayID, std::string_view instructions,
                          std::string_view prompt);

/// The number of bytes of a cache as the wire writes it: one compact JSON array.
std::size_t encodedCacheBytes(const std::vector<ActivityMemoryPacket>& cache);

/// One slice of a day's memory. The answer carries the request's revision and either `memory` (the
/// synthesis reached its final pass), or `moreWork` with the enlarged cache, and then also a
/// `processingFailure` when a failure came after this call had cached something new. Throws
/// `ActivityProcessingFailure` (`invalidResponse`) for a request that is not a day's, a cache of
/// more than 64 packets, with repeated keys or of more than 1 MiB, and for a slice that had to stop
/// before anything was cached; any failure of the synthesis or of the functions when nothing new was
/// cached; and `Cancelled` once a stop is requested.
ActivityDiaryResponse synthesizeDaily(const ActivityDiaryRequest& request, std::string_view model,
                                      const ActivityPacketDigest& digest, const ActivityPromptFits& fits,
                                      const ActivityMemoryGeneration& generate, const std::stop_token& stop);

}  // namespace tessaryn::ActivityMemorySynthesis
