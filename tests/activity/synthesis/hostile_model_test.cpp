// Every answer that a synthesis reports as a success must be one that the diary accepts, whatever
// the model wrote. A seeded model here writes what a careless or hostile one might: invented and
// malformed references, links, control characters, completion claims over attempts, huge lists,
// empty and oversized texts, and answers of the wrong shape.
#include <gtest/gtest.h>

#include <random>

#include "support/diary_fixtures.hpp"
#include "tessaryn/activity/diary/diary.hpp"
#include "tessaryn/activity/diary/memory.hpp"
#include "tessaryn/activity/diary/narrative_claims.hpp"
#include "tessaryn/activity/records/processing_failure.hpp"
#include "tessaryn/activity/synthesis/daily_memory_synthesis.hpp"
#include "tessaryn/activity/synthesis/memory_synthesis.hpp"
#include "tessaryn/activity/synthesis/narrative_synthesis.hpp"
#include "tessaryn/foundation/core/sha256.hpp"
#include "tessaryn/foundation/json/activity_wire.hpp"

namespace tessaryn {
namespace {

class HostileModel {
 public:
  explicit HostileModel(unsigned seed) : random_(seed) {}

  std::size_t below(std::size_t bound) { return bound == 0 ? 0 : random_() % bound; }
  bool chance(double probability) { return std::uniform_real_distribution<double>(0, 1)(random_) < probability; }

  // Half of the texts are sound sentences, so that enough answers get through to be checked.
  std::string text() {
    static const std::vector<std::string> sound = {
        "The release is blocked pending approval.",    "You attempted to merge; the result was not captured.",
        "The discussion reported that step 3 failed.", "Cited [E0, E1] inline (E2; E3).",
        "See www.example.org for the plan.",
    };
    static const std::vector<std::string> hostile = {
        "You saved the file and merged PR #12.",
        "See https://example.com/x and http://y.",
        "Built the Makefile: done",
        "carriage\rreturn",
        "bell\x07 here",
        "file::: left",
        "xhttps:y",
        "   ",
        "",
        "\t\n",
        "e\u0301 \U0001F468\u200D\U0001F469\u200D\U0001F467 emoji",
        std::string(701, 'a'),
        std::string(5000, 'b'),
        "http:" + std::string(4000, '.') + "x",
        "[" + std::string(3000, 'E') + "1",
    };
    const auto& pool = chance(0.5) ? sound : hostile;
    std::string result = pool[below(pool.size())];
    if (chance(0.1)) result += " " + hostile[below(hostile.size())];
    return result;
  }

  // Mostly real references, with invented, malformed and repeated ones among them.
  std::vector<std::string> references(std::size_t nodes) {
    std::vector<std::string> result;
    const std::size_t count = chance(0.03) ? 1000 : chance(0.05) ? 0 : 1 + below(4);
    for (std::size_t index = 0; index < count; ++index) {
      if (chance(0.85)) {
        result.push_back("E" + std::to_string(below(nodes)));
        continue;
      }
      const std::vector<std::string> malformed = {"E" + std::to_string(nodes + below(5)),
                                                  "E0" + std::to_string(below(9)),
                                                  "e0",
                                                  "E99999999999999999999999",
                                                  " E0",
                                                  "E-1",
                                                  result.empty() ? "E" : result.back()};
      result.push_back(malformed[below(malformed.size())]);
    }
    return result;
  }

  ActivityMemoryDraft memoryDraft(std::string_view prompt) {
    const std::size_t nodes = entries(prompt);
    ActivityMemoryDraft draft{text(), text(), text(), {}, {}, {}, {}};
    if (chance(0.5)) draft.priorContext = text();
    for (std::size_t index = below(chance(0.1) ? 40 : 4); index > 0; --index) {
      draft.entities.push_back({text(), text(), references(nodes)});
    }
    for (std::size_t section = below(chance(0.1) ? 20 : 4); section > 0; --section) {
      ActivityMemorySection written{chance(0.8) ? "Topic" : text(), {}};
      for (std::size_t item = below(chance(0.1) ? 20 : 5); item > 0; --item) {
        written.items.push_back({text(), references(nodes)});
      }
      draft.sections.push_back(std::move(written));
    }
    for (std::size_t item = below(chance(0.1) ? 20 : 3); item > 0; --item) {
      draft.openItems.push_back({text(), references(nodes)});
    }
    return draft;
  }

  // Mostly as many claims as the prompt allows, now and then one too many.
  std::vector<ActivityNarrativeDraftClaim> narrativeDrafts(std::string_view prompt) {
    const std::size_t nodes = entries(prompt);
    const std::size_t at = prompt.rfind("\nWrite at most ");
    const std::size_t allowed = std::stoul(std::string(prompt.substr(at + 15, 2)));
    std::vector<ActivityNarrativeDraftClaim> drafts;
    for (std::size_t count = chance(0.03) ? allowed + 1 : 1 + below(allowed); count > 0; --count) {
      drafts.push_back({text(), references(nodes)});
    }
    return drafts;
  }

  std::vector<std::int64_t> support() {
    if (chance(0.03)) return {static_cast<std::int64_t>(below(3))};
    if (chance(0.02)) return {0, 0};
    return chance(0.7) ? std::vector<std::int64_t>{0} : std::vector<std::int64_t>{};
  }

  ActivityPromptFits fits(std::size_t budget) {
    return [this, budget](std::string_view prompt, const std::stop_token&) {
      if (chance(0.001)) throw ActivityProcessingFailure(ActivityProcessingFailure::Code::busy);
      return prompt.size() <= budget;
    };
  }

  static std::size_t entries(std::string_view prompt) {
    std::size_t count = 0;
    for (std::size_t at = prompt.find("\n[E"); at != std::string_view::npos; at = prompt.find("\n[E", at + 1)) ++count;
    return count;
  }

 private:
  std::mt19937 random_;
};

std::vector<ActivityDiaryFact> hostileFacts(HostileModel& model, std::size_t count) {
  std::vector<ActivityDiaryFact> facts;
  for (std::size_t index = 0; index < count; ++index) {
    const std::string id = "f" + std::to_string(index);
    switch (model.below(3)) {
      case 0:
        facts.push_back(testing::interactionFact(id, "Activation attempt: Merge " + std::to_string(index),
                                                 static_cast<double>(index)));
        break;
      case 1:
        facts.push_back(testing::interactionFact(id, "Keyboard action attempt: Save", static_cast<double>(index)));
        break;
      default:
        facts.push_back(testing::diaryFact(id, "Captured statement: Step " + std::to_string(index) + " failed.",
                                           static_cast<double>(index)));
    }
  }
  return facts;
}

// The one kind of failure a synthesis may report; anything else escaping is a fault.
template <class Run>
bool succeeds(Run&& run) {
  try {
    run();
    return true;
  } catch (const ActivityProcessingFailure&) {
    return false;
  }
}

// The diary the desktop application would offer to a model: built from the facts without one.
ActivityDiary sourceBasedDiary(const std::vector<ActivityDiaryFact>& facts) {
  return ActivityDiary::sourceBased(ActivityDiaryLevel::tenMinutes, testing::morning(), {}, facts, {}, {}, {}, 0, 0,
                                    testing::morning(600));
}

std::set<std::string, std::less<>> idsOf(const std::vector<ActivityDiaryFact>& facts) {
  std::set<std::string, std::less<>> ids;
  for (const auto& fact : facts) ids.insert(fact.id);
  return ids;
}

TEST(HostileModel, EveryMemoryReportedAsASuccessIsValid) {
  int successes = 0;
  for (unsigned round = 0; round < 400; ++round) {
    HostileModel model(round);
    auto diary = sourceBasedDiary(hostileFacts(model, 1 + model.below(40)));
    const auto& facts = diary.facts;
    const auto request = ActivityDiaryRequest::of(diary);
    const ActivityMemoryGeneration generate = [&](std::string_view, std::string_view prompt, const std::stop_token&) {
      return model.memoryDraft(prompt);
    };
    const std::size_t budget = ActivityMemorySynthesis::systemPrompt.size() + 400 + model.below(4000);
    ActivityMemoryResponse response;
    if (!succeeds(
            [&] { response = ActivityMemorySynthesis::synthesize(request, "m", model.fits(budget), generate, {}); })) {
      continue;
    }
    successes += 1;
    const auto memory = ActivityMemory::make(response, facts);
    EXPECT_TRUE(memory.validate(idsOf(facts))) << "round " << round;
    EXPECT_NO_THROW(ActivityWire::encode(memory)) << "round " << round;
    diary.memory = memory;
    EXPECT_TRUE(diary.isValidTenMinuteDiary()) << "round " << round;
  }
  EXPECT_GT(successes, 50);
}

TEST(HostileModel, EveryDayReportedAsASuccessIsValid) {
  int memories = 0;
  const ActivityPacketDigest digest = [](std::string_view text) { return sha256Hex(text); };
  for (unsigned round = 0; round < 150; ++round) {
    HostileModel model(1000 + round);
    const auto facts = hostileFacts(model, 1 + model.below(120));
    auto day = testing::diaryRequest(facts, ActivityDiaryLevel::day);
    const ActivityMemoryGeneration generate = [&](std::string_view, std::string_view prompt, const std::stop_token&) {
      if (model.chance(0.03)) throw ActivityProcessingFailure(ActivityProcessingFailure::Code::timedOut);
      return model.memoryDraft(prompt);
    };
    const std::size_t budget = ActivityMemorySynthesis::systemPrompt.size() + 600 + model.below(6000);
    for (int slice = 0; slice < 20; ++slice) {
      ActivityDiaryResponse response;
      if (!succeeds([&] {
            response = ActivityMemorySynthesis::synthesizeDaily(day, "m", digest, model.fits(budget), generate, {});
          })) {
        break;
      }
      EXPECT_NO_THROW(ActivityWire::encode(response)) << "round " << round;
      if (response.memory) {
        memories += 1;
        EXPECT_TRUE(ActivityMemory::make(*response.memory, facts).validate(idsOf(facts))) << "round " << round;
        break;
      }
      EXPECT_EQ(response.moreWork, true);
      day.cachedPackets = response.cachedPackets;
    }
  }
  EXPECT_GT(memories, 20);
}

TEST(HostileModel, EveryNarrativeReportedAsASuccessMakesStorableClaims) {
  int successes = 0;
  for (unsigned round = 0; round < 400; ++round) {
    HostileModel model(5000 + round);
    auto diary = sourceBasedDiary(hostileFacts(model, 1 + model.below(60)));
    const auto& facts = diary.facts;
    const auto request = ActivityDiaryRequest::of(diary);
    const ActivityNarrativeWriting write = [&](std::string_view, std::string_view prompt, const std::stop_token&) {
      return model.narrativeDrafts(prompt);
    };
    const ActivityNarrativeVerification verify = [&](std::string_view, std::string_view, const std::stop_token&) {
      return model.support();
    };
    const std::size_t budget = ActivityNarrativeSynthesis::writePrompt.size() + 600 + model.below(3000);
    ActivityDiaryResponse response;
    if (!succeeds([&] {
          response = ActivityNarrativeSynthesis::synthesize(request, "m", model.fits(budget), write, verify, {});
        })) {
      continue;
    }
    successes += 1;
    if (!response.claims) {
      ADD_FAILURE() << "round " << round << " succeeded without claims";
      continue;
    }
    std::vector<ActivityDiaryClaim> stored;
    EXPECT_NO_THROW(stored = ActivityNarrativeSynthesis::claims(*response.claims, facts)) << "round " << round;
    EXPECT_TRUE(ActivityNarrativeSynthesis::claimsMatchFacts(stored, facts)) << "round " << round;
    diary.narrativeClaims = stored;
    EXPECT_TRUE(diary.isValidTenMinuteDiary()) << "round " << round;
  }
  EXPECT_GT(successes, 50);
}

}  // namespace
}  // namespace tessaryn
