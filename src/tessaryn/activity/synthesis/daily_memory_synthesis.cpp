#include "tessaryn/activity/synthesis/daily_memory_synthesis.hpp"

#include <algorithm>
#include <unordered_set>

#include "tessaryn/activity/synthesis/memory_prompts.hpp"
#include "tessaryn/activity/synthesis/memory_synthesis.hpp"
#include "tessaryn/foundation/core/cancelled.hpp"
#include "tessaryn/foundation/json/activity_wire.hpp"

namespace tessaryn::ActivityMemorySynthesis {
namespace {

using Code = ActivityProcessingFailure::Code;

[[noreturn]] void fail(Code code) { throw ActivityProcessingFailure(code); }

// Thrown by the wrapped generation when the slice has made its fresh calls; never leaves this file.
struct DailyYield {};

bool hasRepeatedKeys(const std::vector<ActivityMemoryPacket>& cache) {
  std::unordered_set<std::string_view> keys;
  return !std::all_of(cache.begin(), cache.end(),
                      [&](const ActivityMemoryPacket& packet) { return keys.insert(packet.key).second; });
}

void checkRequest(const ActivityDiaryRequest& request, const std::vector<ActivityMemoryPacket>& cache) {
  if (request.level != ActivityDiaryLevel::day || cache.size() > maximumCachedPackets || hasRepeatedKeys(cache)) {
    fail(Code::invalidResponse);
  }
}

// The cache of one slice with its encoded size kept up to date, so that the checks before and after
// each fresh call never encode the whole cache again.
class PacketCache {
 public:
  explicit PacketCache(std::vector<ActivityMemoryPacket> packets) : packets_(std::move(packets)) {
    for (const auto& packet : packets_) packetBytes_ += ActivityWire::encode(packet).size();
  }

  const ActivityMemoryDraft* find(std::string_view key) const {
    const auto found = std::find_if(packets_.begin(), packets_.end(), [&](const auto& p) { return p.key == key; });
    return found == packets_.end() ? nullptr : &found->draft;
  }

  bool hasRoomForACall() const {
    return packets_.size() <= maximumPacketsBeforeCall && encodedBytes() <= maximumBytesBeforeCall;
  }

  /// Adds a packet whose key the cache does not hold (else `find` would have served it); refuses,
  /// leaving the cache unchanged, when the cache would grow beyond its limit.
  void add(ActivityMemoryPacket packet) {
    const std::size_t size = ActivityWire::encode(packet).size();
    if (bytesOf(packetBytes_ + size, packets_.size() + 1) > maximumCacheBytes) fail(Code::contextLimit);
    packets_.push_back(std::move(packet));
    packetBytes_ += size;
  }

  const std::vector<ActivityMemoryPacket>& packets() const { return packets_; }

  std::size_t encodedBytes() const { return bytesOf(packetBytes_, packets_.size()); }

 private:
  // "[" and "]" around the packets, with a comma between two.
  static std::size_t bytesOf(std::size_t packetBytes, std::size_t count) {
    return packetBytes + 2 + (count > 0 ? count - 1 : 0);
  }
  std::vector<ActivityMemoryPacket> packets_;
  std::size_t packetBytes_ = 0;  ///< Of the packets alone, without brackets and commas.
};

// The generation as the synthesis of one slice sees it: partial passes come from the cache when it
// has them, fresh calls are counted, and the slice yields once it has made its fresh calls.
class DailySlice {
 public:
  DailySlice(const ActivityDiaryRequest& request, std::string_view model, const ActivityPacketDigest& digest,
             const ActivityMemoryGeneration& generate, std::vector<ActivityMemoryPacket> cache)
      : request_(request), model_(model), digest_(digest), generate_(generate), cache_(std::move(cache)) {
    if (cache_.encodedBytes() > maximumCacheBytes) fail(Code::invalidResponse);
  }

  ActivityMemoryDraft operator()(std::string_view instructions, std::string_view prompt, const std::stop_token& stop) {
    const bool partial = prompt.ends_with(partialSuffix);
    std::string key = digest_(packetKeyText(model_, request_.id, instructions, prompt));
    if (!partial) return freshCall(instructions, prompt, stop);
    if (const ActivityMemoryDraft* cached = cache_.find(key)) return *cached;
    if (freshCalls_ == maximumFreshCalls) throw DailyYield();
    if (!cache_.hasRoomForACall()) fail(Code::contextLimit);
    ActivityMemoryDraft draft = freshCall(instructions, prompt, stop);
    cache_.add({std::move(key), draft});
    return draft;
  }

  const PacketCache& cache() const { return cache_; }
  std::int64_t freshCalls() const { return static_cast<std::int64_t>(freshCalls_); }

 private:
  // Final drafts are never cached: the final pass is the last call of a day.
  ActivityMemoryDraft freshCall(std::string_view instructions, std::string_view prompt, const std::stop_token& stop) {
    if (freshCalls_ == maximumFreshCalls) throw DailyYield();
    freshCalls_ += 1;
    return generate_(instructions, prompt, stop);
  }

  const ActivityDiaryRequest& request_;
  std::string_view model_;
  const ActivityPacketDigest& digest_;
  const ActivityMemoryGeneration& generate_;
  PacketCache cache_;
  std::size_t freshCalls_ = 0;
};

bool stoppedOrCancelled(const std::exception_ptr& error, const std::stop_token& stop) {
  return stop.stop_requested() || isCancellation(error);
}

ActivityDiaryResponse withMoreWork(ActivityDiaryResponse response, const DailySlice& slice) {
  response.moreWork = true;
  response.cachedPackets = slice.cache().packets();
  response.modelCalls = slice.freshCalls();
  return response;
}

}  // namespace

std::string packetKeyText(std::string_view model, std::string_view dayID, std::string_view instructions,
                          std::string_view prompt) {
  std::string text(packetKeyVersion);
  for (const std::string_view part : {model, dayID, instructions, prompt}) text.append("\n").append(part);
  return text;
}

std::size_t encodedCacheBytes(const std::vector<ActivityMemoryPacket>& cache) {
  return ActivityWire::encode(cache).size();
}

ActivityDiaryResponse synthesizeDaily(const ActivityDiaryRequest& request, std::string_view model,
                                      const ActivityPacketDigest& digest, const ActivityPromptFits& fits,
                                      const ActivityMemoryGeneration& generate, const std::stop_token& stop) {
  const std::vector<ActivityMemoryPacket> requestCache =
      request.cachedPackets.value_or(std::vector<ActivityMemoryPacket>{});
  checkRequest(request, requestCache);
  ActivityDiaryResponse response = ActivityDiaryResponse::make(request.revision, {});
  DailySlice slice(request, model, digest, generate, requestCache);
  const ActivityMemoryGeneration wrapped = [&](std::string_view instructions, std::string_view prompt,
                                               const std::stop_token& callStop) {
    return slice(instructions, prompt, callStop);
  };
  try {
    response.memory = run(request, model, fits, wrapped, stop);
    response.model = std::string(model);
    response.modelCalls = slice.freshCalls();
    return response;
  } catch (const DailyYield&) {
    if (slice.cache().packets().empty()) fail(Code::invalidResponse);
    return withMoreWork(std::move(response), slice);
  } catch (...) {
    const auto error = std::current_exception();
    if (stoppedOrCancelled(error, stop) || slice.cache().packets() == requestCache) throw;
    response = withMoreWork(std::move(response), slice);
    response.processingFailure = ActivityProcessingFailure(ActivityProcessingFailure::codeOf(error));
    return response;
  }
}

}  // namespace tessaryn::ActivityMemorySynthesis
