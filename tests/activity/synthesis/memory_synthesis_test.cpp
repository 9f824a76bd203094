#include "tessaryn/activity/synthesis/memory_synthesis.hpp"

#include <gtest/gtest.h>

#include "scripted_models.hpp"
#include "support/activity/processing_failure_code.hpp"
#include "support/diary_fixtures.hpp"
#include "tessaryn/activity/diary/memory.hpp"
#include "tessaryn/activity/records/processing_failure.hpp"
#include "tessaryn/foundation/core/cancelled.hpp"

namespace tessaryn {
namespace {

using namespace ActivityMemorySynthesis;
using Code = ActivityProcessingFailure::Code;
using testing::condensingDraft;
using testing::ScriptedMemoryModel;

const std::string label = "Local model server \u00B7 gemma4:12b";

ActivityMemoryResponse synthesized(const ActivityDiaryRequest& request, ScriptedMemoryModel& model,
                                   const std::stop_token& stop = {}) {
  return synthesize(request, label, model.fits(), model.generate(), stop);
}

Code failureOf(const ActivityDiaryRequest& request, ScriptedMemoryModel& model) {
  return testing::failureCodeOf([&] { synthesized(request, model); });
}

TEST(ActivityMemorySynthesis, WritesOneFinalPassWhenEverythingFits) {
  ScriptedMemoryModel model;
  model.answer = [](std::string_view prompt, std::size_t) { return condensingDraft(prompt, 1); };
  auto request = testing::diaryRequest(testing::numberedFacts(1));
  request.context = ActivityDiaryContext{"d0", "c4", testing::morning(-600), "Before."};
  const auto response = synthesized(request, model);
  EXPECT_EQ(model.fitted.size(), 1u);
  ASSERT_EQ(model.prompts.size(), 1u);
  EXPECT_TRUE(model.prompts[0].ends_with("\nThis is the final holistic account of the whole window."));
  EXPECT_EQ(model.fitted[0], std::string(systemPrompt) + model.prompts[0]);
  EXPECT_EQ(response.modelCalls, 1);
  EXPECT_EQ(response.model, label);
  EXPECT_EQ(response.contextRevision, "c4");
  EXPECT_EQ(response.draft.sections.at(0).items.at(0).factIDs, std::vector<std::string>{"f0"});
  EXPECT_NO_THROW(ActivityMemory::make(response, testing::numberedFacts(1)));
  request.context.reset();
  EXPECT_FALSE(synthesized(request, model).contextRevision);
}

TEST(ActivityMemorySynthesis, RefusesRequestsItCannotAnswer) {
  ScriptedMemoryModel model;
  model.answer = [](std::string_view prompt, std::size_t) { return condensingDraft(prompt, 1); };
  EXPECT_EQ(failureOf(testing::diaryRequest({}), model), Code::noEvidence);
  EXPECT_EQ(failureOf(testing::diaryRequest(testing::numberedFacts(321)), model), Code::noEvidence);
  EXPECT_EQ(failureOf(testing::diaryRequest(testing::numberedFacts(8193), ActivityDiaryLevel::day), model),
            Code::noEvidence);
  auto twins = testing::diaryRequest(testing::numberedFacts(2));
  twins.candidates[1].id = twins.candidates[0].id;
  EXPECT_EQ(failureOf(twins, model), Code::noEvidence);
  auto wordy = testing::diaryRequest(testing::numberedFacts(1));
  wordy.context = ActivityDiaryContext{"d0", "c", testing::morning(), std::string(6001, 'x')};
  EXPECT_EQ(failureOf(wordy, model), Code::noEvidence);
  EXPECT_TRUE(model.fitted.empty());

  wordy.context->text.pop_back();
  EXPECT_NO_THROW(synthesized(wordy, model));
  EXPECT_NO_THROW(synthesized(testing::diaryRequest(testing::numberedFacts(320)), model));
  model.keepsFitted = false;
  EXPECT_NO_THROW(synthesized(testing::diaryRequest(testing::numberedFacts(8192), ActivityDiaryLevel::day), model));
}

TEST(ActivityMemorySynthesis, FailsWhenOneNodeDoesNotFitAlone) {
  ScriptedMemoryModel model;
  model.budget = systemPrompt.size() + 100;
  model.answer = [](std::string_view prompt, std::size_t) { return condensingDraft(prompt, 1); };
  EXPECT_EQ(failureOf(testing::diaryRequest(testing::numberedFacts(1)), model), Code::contextLimit);
  EXPECT_TRUE(model.prompts.empty());
}

TEST(ActivityMemorySynthesis, WritesPartialPacketsWithoutBackgroundOrGaps) {
  ScriptedMemoryModel model;
  auto facts = testing::numberedFacts(2);
  facts.push_back(testing::diaryFact("f2", std::string(300, 'w') + ".", 2));
  auto request = testing::diaryRequest(facts);
  request.missingSummaries = 3;
  request.omittedFacts = 4;
  request.timeline = std::vector<ActivityTimelineEntry>{{testing::morning(), testing::morning(60), "Xcode", "T"}};
  model.budget = std::string(systemPrompt).size() + packetText(evidenceLines(request), request).size() - 100;
  model.answer = [](std::string_view prompt, std::size_t call) { return condensingDraft(prompt, call < 2 ? 4 : 1); };
  const auto response = synthesized(request, model);
  ASSERT_EQ(model.prompts.size(), 3u);
  for (std::size_t call = 0; call < 2; ++call) {
    EXPECT_TRUE(model.prompts[call].ends_with(partialSuffix));
    EXPECT_NE(model.prompts[call].find("Missing child summaries: 0; facts omitted upstream: 0."), std::string::npos);
    EXPECT_EQ(model.prompts[call].find("FOCUS TIMELINE"), std::string::npos);
  }
  EXPECT_EQ(testing::entriesIn(model.prompts[0]), 2u);
  EXPECT_EQ(testing::entriesIn(model.prompts[1]), 1u);
  EXPECT_NE(model.prompts[2].find("Missing child summaries: 3"), std::string::npos);
  EXPECT_NE(model.prompts[2].find("[E1] partial synthesis \u00B7 Topic 0\nStep 0 was reviewed."), std::string::npos);
  EXPECT_EQ(response.modelCalls, 3);
  EXPECT_EQ(response.draft.sections[0].items.size(), 2u);
}

TEST(ActivityMemorySynthesis, FailsWhenAStageDoesNotShrinkTheEvidence) {
  auto request = testing::diaryRequest(testing::numberedFacts(4));
  ScriptedMemoryModel keeping;
  keeping.maximumEntries = 2;
  keeping.answer = [](std::string_view prompt, std::size_t) { return condensingDraft(prompt, 1); };
  EXPECT_EQ(failureOf(request, keeping), Code::contextLimit);
  EXPECT_EQ(keeping.prompts.size(), 2u);

  ScriptedMemoryModel inventing;
  inventing.maximumEntries = 2;
  inventing.answer = [](std::string_view, std::size_t) {
    return ActivityMemoryDraft{"T", "D", "S", {}, {}, {{"H", {{"Invented.", {"E7"}}}}}, {}};
  };
  EXPECT_EQ(failureOf(request, inventing), Code::contextLimit);

  // Each stage halves the evidence: 256 nodes two to a packet reach one packet after seven
  // repackings, 512 would need an eighth.
  ScriptedMemoryModel halving;
  halving.maximumEntries = 2;
  halving.answer = [](std::string_view prompt, std::size_t) { return condensingDraft(prompt, 2); };
  EXPECT_EQ(
      synthesized(testing::diaryRequest(testing::numberedFacts(256), ActivityDiaryLevel::day), halving).modelCalls,
      128 + 64 + 32 + 16 + 8 + 4 + 2 + 1);
  halving.prompts.clear();
  EXPECT_EQ(failureOf(testing::diaryRequest(testing::numberedFacts(512), ActivityDiaryLevel::day), halving),
            Code::contextLimit);
  EXPECT_EQ(halving.prompts.size(), 256u + 128 + 64 + 32 + 16 + 8 + 4 + 2);
  EXPECT_TRUE(halving.prompts.back().ends_with(partialSuffix));
}

TEST(ActivityMemorySynthesis, RefusesAFinalDraftThatMakesNoMemory) {
  ScriptedMemoryModel model;
  model.answer = [](std::string_view, std::size_t) {
    return ActivityMemoryDraft{"T", "D", "S", {}, {{"PR #12", "The pull request.", {"E0"}}}, {}, {}};
  };
  EXPECT_EQ(failureOf(testing::diaryRequest(testing::numberedFacts(1)), model), Code::invalidResponse);
  model.answer = [](std::string_view prompt, std::size_t) {
    auto draft = condensingDraft(prompt, 1);
    draft.description = "\r";
    return draft;
  };
  EXPECT_EQ(failureOf(testing::diaryRequest(testing::numberedFacts(1)), model), Code::invalidResponse);
}

TEST(ActivityMemorySynthesis, CountsEveryPassAndEveryDrop) {
  ScriptedMemoryModel model;
  model.maximumEntries = 2;
  model.answer = [](std::string_view prompt, std::size_t call) {
    auto draft = condensingDraft(prompt, call < 2 ? 2 : 1);
    draft.openItems.push_back({"Invented.", {"E40"}});
    return draft;
  };
  const auto response = synthesized(testing::diaryRequest(testing::numberedFacts(4)), model);
  EXPECT_EQ(response.modelCalls, 3);
  EXPECT_EQ(response.droppedItems, 3);
  EXPECT_EQ(response.draft.sections[0].items[0].factIDs, std::vector<std::string>{"f0"});
  EXPECT_EQ(response.draft.sections[0].items[1].factIDs, std::vector<std::string>{"f2"});
}

TEST(ActivityMemorySynthesis, StopsWhenAsked) {
  ScriptedMemoryModel model;
  model.maximumEntries = 2;
  std::stop_source source;
  model.answer = [&](std::string_view prompt, std::size_t) {
    source.request_stop();
    return condensingDraft(prompt, 2);
  };
  EXPECT_THROW(synthesized(testing::diaryRequest(testing::numberedFacts(6)), model, source.get_token()), Cancelled);
  EXPECT_EQ(model.prompts.size(), 1u);
}

}  // namespace
}  // namespace tessaryn
