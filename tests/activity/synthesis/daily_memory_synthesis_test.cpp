#include "tessaryn/activity/synthesis/daily_memory_synthesis.hpp"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "scripted_models.hpp"
#include "support/activity/processing_failure_code.hpp"
#include "support/diary_fixtures.hpp"
#include "support/present.hpp"
#include "tessaryn/activity/diary/memory.hpp"
#include "tessaryn/activity/synthesis/memory_synthesis.hpp"
#include "tessaryn/foundation/core/cancelled.hpp"
#include "tessaryn/foundation/core/sha256.hpp"
#include "tessaryn/foundation/json/activity_wire.hpp"

namespace tessaryn {
namespace {

using namespace ActivityMemorySynthesis;
using Code = ActivityProcessingFailure::Code;
using testing::condensingDraft;
using testing::ScriptedMemoryModel;

const std::string label = "Claude subscription \u00B7 haiku";
const ActivityPacketDigest digest = [](std::string_view text) { return sha256Hex(text); };

ActivityDiaryResponse slice(const ActivityDiaryRequest& request, ScriptedMemoryModel& model,
                            const std::stop_token& stop = {}) {
  return synthesizeDaily(request, label, digest, model.fits(), model.generate(), stop);
}

Code failureOf(const ActivityDiaryRequest& request, ScriptedMemoryModel& model) {
  return testing::failureCodeOf([&] { slice(request, model); });
}

ActivityMemoryPacket junk(std::size_t index, std::size_t summaryBytes = 1) {
  return {"junk-" + std::to_string(index), {"T", "D", std::string(summaryBytes, 's'), {}, {}, {}, {}}};
}

// Six long facts two to a packet: three partial packets, whose three short items then fit one
// final packet.
ActivityDiaryRequest threePacketDay() {
  return testing::diaryRequest(testing::numberedFacts(6, std::string(200, 'x')), ActivityDiaryLevel::day);
}

ScriptedMemoryModel twoPerPacket() {
  const auto day = threePacketDay();
  const auto nodes = evidenceLines(day);
  ScriptedMemoryModel model;
  model.budget = systemPrompt.size() + packetText(std::span(nodes).first(2), day).size() + finalSuffix.size();
  model.answer = [](std::string_view prompt, std::size_t) {
    return condensingDraft(prompt, prompt.ends_with(partialSuffix) ? 2 : 1);
  };
  return model;
}

ScriptedMemoryModel threePerPacket() {
  ScriptedMemoryModel model;
  model.maximumEntries = 3;
  model.answer = [](std::string_view prompt, std::size_t) {
    return condensingDraft(prompt, prompt.ends_with(partialSuffix) ? 3 : 1);
  };
  return model;
}

TEST(ActivityDailyMemory, RefusesRequestsBeforeAnyCall) {
  ScriptedMemoryModel model = twoPerPacket();
  EXPECT_EQ(failureOf(testing::diaryRequest(testing::numberedFacts(2)), model), Code::invalidResponse);
  auto day = threePacketDay();
  day.cachedPackets = std::vector<ActivityMemoryPacket>{};
  for (std::size_t index = 0; index < 65; ++index) day.cachedPackets->push_back(junk(index));
  EXPECT_EQ(failureOf(day, model), Code::invalidResponse);
  day.cachedPackets->resize(2);
  day.cachedPackets->back().key = day.cachedPackets->front().key;
  EXPECT_EQ(failureOf(day, model), Code::invalidResponse);
  EXPECT_TRUE(model.fitted.empty());
}

TEST(ActivityDailyMemory, MeasuresTheCacheAsTheWireWritesIt) {
  ScriptedMemoryModel model = twoPerPacket();
  auto day = threePacketDay();
  day.cachedPackets = std::vector<ActivityMemoryPacket>{junk(0), junk(1)};
  const std::size_t small = encodedCacheBytes(*day.cachedPackets);
  day.cachedPackets->back() = junk(1, 1 + maximumCacheBytes - small);
  ASSERT_EQ(encodedCacheBytes(*day.cachedPackets), maximumCacheBytes);
  EXPECT_EQ(failureOf(day, model), Code::contextLimit);  // passes the check, but leaves no room for a call
  day.cachedPackets->back() = junk(1, 2 + maximumCacheBytes - small);
  EXPECT_EQ(failureOf(day, model), Code::invalidResponse);

  day.cachedPackets = std::vector<ActivityMemoryPacket>{};
  for (std::size_t index = 0; index < 64; ++index) day.cachedPackets->push_back(junk(index));
  EXPECT_EQ(failureOf(day, model), Code::contextLimit);
  EXPECT_TRUE(model.prompts.empty());
}

TEST(ActivityDailyMemory, AnswersADayThatFitsOnePacketAtOnce) {
  ScriptedMemoryModel model = twoPerPacket();
  const auto response = slice(testing::diaryRequest(testing::numberedFacts(2), ActivityDiaryLevel::day), model);
  EXPECT_EQ(testing::present(response.memory).modelCalls, 1);
  EXPECT_EQ(response.modelCalls, 1);
  EXPECT_EQ(response.model, label);
  EXPECT_EQ(response.revision, "r1");
  EXPECT_FALSE(response.cachedPackets || response.moreWork || response.processingFailure);
}

TEST(ActivityDailyMemory, GoesOnWhereTheLastSliceStopped) {
  ScriptedMemoryModel model = twoPerPacket();
  auto day = threePacketDay();
  const auto first = slice(day, model);
  EXPECT_FALSE(first.memory);
  EXPECT_EQ(first.moreWork, true);
  EXPECT_EQ(first.modelCalls, 2);
  const auto& cached = testing::present(first.cachedPackets);
  ASSERT_EQ(cached.size(), 2u);
  EXPECT_EQ(cached.at(0).key, sha256Hex(packetKeyText(label, day.id, systemPrompt, model.prompts[0])));
  EXPECT_EQ(cached.at(0).draft, condensingDraft(model.prompts[0], 2));

  day.cachedPackets = first.cachedPackets;
  const auto second = slice(day, model);
  const auto& memory = testing::present(second.memory);
  EXPECT_EQ(second.modelCalls, 2);
  EXPECT_EQ(memory.modelCalls, 4);
  EXPECT_EQ(model.prompts.size(), 4u);
  EXPECT_TRUE(model.prompts[3].ends_with(finalSuffix));
  EXPECT_NO_THROW(ActivityMemory::make(memory, testing::numberedFacts(6, std::string(200, 'x'))));
}

TEST(ActivityDailyMemory, TakesCachedPacketsEvenAfterItsFreshCalls) {
  ScriptedMemoryModel model = twoPerPacket();
  auto day = threePacketDay();
  const auto first = slice(day, model);
  day.cachedPackets = std::vector<ActivityMemoryPacket>{testing::present(first.cachedPackets).at(0)};
  model.prompts.clear();
  // Packet two is cached now, packet one not: fresh calls for one and three, then the final yields.
  std::swap(day.candidates[0], day.candidates[2]);
  std::swap(day.candidates[1], day.candidates[3]);
  const auto second = slice(day, model);
  EXPECT_EQ(model.prompts.size(), 2u);
  EXPECT_EQ(second.moreWork, true);
  ASSERT_EQ(testing::present(second.cachedPackets).size(), 3u);
  day.cachedPackets = second.cachedPackets;
  EXPECT_TRUE(slice(day, model).memory);
}

TEST(ActivityDailyMemory, KeepsItsProgressWhenALaterCallFails) {
  auto day = threePacketDay();
  ScriptedMemoryModel failing = twoPerPacket();
  failing.answer = [](std::string_view prompt, std::size_t call) -> ActivityMemoryDraft {
    if (call == 1) throw ActivityProcessingFailure(Code::rateLimited);
    return condensingDraft(prompt, 2);
  };
  const auto kept = slice(day, failing);
  EXPECT_EQ(kept.processingFailure, ActivityProcessingFailure(Code::rateLimited));
  EXPECT_EQ(kept.moreWork, true);
  EXPECT_EQ(kept.modelCalls, 2);
  EXPECT_EQ(testing::present(kept.cachedPackets).size(), 1u);

  ScriptedMemoryModel foreign = twoPerPacket();
  foreign.answer = [](std::string_view prompt, std::size_t call) -> ActivityMemoryDraft {
    if (call == 1) throw std::runtime_error("pipe closed");
    return condensingDraft(prompt, 2);
  };
  EXPECT_EQ(slice(day, foreign).processingFailure, ActivityProcessingFailure(Code::helperFailed));

  ScriptedMemoryModel failingAtOnce = twoPerPacket();
  failingAtOnce.answer = [](std::string_view, std::size_t) -> ActivityMemoryDraft {
    throw std::runtime_error("pipe closed");
  };
  EXPECT_THROW(slice(day, failingAtOnce), std::runtime_error);

  // With 63 packets cached there is room for one more; the next call has none.
  day.cachedPackets = std::vector<ActivityMemoryPacket>{};
  for (std::size_t index = 0; index < 63; ++index) day.cachedPackets->push_back(junk(index));
  ScriptedMemoryModel filling = twoPerPacket();
  const auto full = slice(day, filling);
  EXPECT_EQ(full.processingFailure, ActivityProcessingFailure(Code::contextLimit));
  EXPECT_EQ(testing::present(full.cachedPackets).size(), 64u);
}

TEST(ActivityDailyMemory, PassesCancellationOnWhateverItCached) {
  ScriptedMemoryModel model = twoPerPacket();
  std::stop_source source;
  model.answer = [&](std::string_view prompt, std::size_t) {
    source.request_stop();
    return condensingDraft(prompt, 2);
  };
  EXPECT_THROW(slice(threePacketDay(), model, source.get_token()), Cancelled);
}

TEST(ActivityDailyMemory, PassesAFailureOnWhenItCachedNothingNew) {
  // Both partial packets are fresh in the first slice and kept; the second finds them and fails in
  // its final pass, with nothing new to keep.
  ScriptedMemoryModel refusing = threePerPacket();
  refusing.answer = [](std::string_view prompt, std::size_t) -> ActivityMemoryDraft {
    if (prompt.ends_with(finalSuffix)) return {"T", "D", "S", {}, {}, {}, {}};
    return condensingDraft(prompt, 3);
  };
  auto day = threePacketDay();
  const auto first = slice(day, refusing);
  EXPECT_EQ(first.moreWork, true);
  EXPECT_FALSE(first.processingFailure);
  day.cachedPackets = first.cachedPackets;
  EXPECT_EQ(failureOf(day, refusing), Code::invalidResponse);
  EXPECT_EQ(refusing.prompts.size(), 3u);
}

// A whole day of the largest size, written over several slices with one failing call between them,
// the way the back ends drive it: every partial packet is generated once.
TEST(ActivityDailyMemory, WritesALargeDayOverSeveralSlicesWithoutRepeatingAPacket) {
  const auto facts = testing::numberedFacts(8192);
  auto day = testing::diaryRequest(facts, ActivityDiaryLevel::day);
  ScriptedMemoryModel model;
  model.budget = 102400;
  model.keepsFitted = false;
  bool failed = false;
  model.answer = [&](std::string_view prompt, std::size_t call) -> ActivityMemoryDraft {
    if (call == 5 && !failed) {
      failed = true;
      throw ActivityProcessingFailure(Code::timedOut);
    }
    return condensingDraft(prompt, 8);
  };

  std::map<std::string, int> partialPrompts;
  std::optional<ActivityMemoryResponse> memory;
  int slices = 0;
  bool sawFailure = false;
  while (!memory && slices < 40) {
    const std::size_t before = model.prompts.size();
    const auto response = slice(day, model);
    slices += 1;
    for (std::size_t call = before; call < model.prompts.size(); ++call) {
      if (model.prompts[call].ends_with(partialSuffix)) partialPrompts[model.prompts[call]] += 1;
    }
    if (response.processingFailure) {
      EXPECT_EQ(*response.processingFailure, ActivityProcessingFailure(Code::timedOut));
      sawFailure = true;
    }
    if (response.memory) memory = response.memory;
    day.cachedPackets = response.cachedPackets;
    if (!response.memory) {
      ASSERT_EQ(response.moreWork, true);
    }
  }
  const auto& finished = testing::present(memory);
  EXPECT_TRUE(sawFailure);
  EXPECT_GT(slices, 4);
  int repeated = 0;
  for (const auto& [prompt, count] : partialPrompts) repeated += count - 1;
  // Only the call that failed was made again.
  EXPECT_EQ(repeated, 1);
  EXPECT_GT(partialPrompts.size(), 8u);
  EXPECT_EQ(finished.modelCalls, static_cast<std::int64_t>(partialPrompts.size()) + 1);
  EXPECT_NO_THROW(ActivityMemory::make(finished, facts));
}

}  // namespace
}  // namespace tessaryn
