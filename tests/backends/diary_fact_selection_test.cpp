#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scripted_language_model.hpp"
#include "tessaryn/activity/evidence/semantic_selection.hpp"
#include "tessaryn/activity/records/processing_failure.hpp"
#include "tessaryn/backends/on_device_model.hpp"

namespace tessaryn {
namespace {

using Code = ActivityProcessingFailure::Code;
using testing::ScriptedLanguageModel;

json::Value picked(const std::vector<std::string>& labels) {
  json::Value::Array ids(labels.begin(), labels.end());
  json::Value value = json::Value::Object{};
  value["ids"] = std::move(ids);
  return value;
}

ActivityDiaryRequest requestOf(std::vector<std::string> texts,
                               ActivityDiaryLevel level = ActivityDiaryLevel::tenMinutes) {
  ActivityDiaryRequest request;
  request.revision = "r7";
  request.level = level;
  for (std::size_t index = 0; index < texts.size(); ++index) {
    ActivityDiaryCandidate candidate;
    candidate.id = "fact-" + std::to_string(index);
    candidate.subject = "Editor";
    candidate.observedAt = Date::fromSecondsSince1970(1746091800 + static_cast<double>(index));
    candidate.text = texts[index];
    request.candidates.push_back(candidate);
  }
  return request;
}

TEST(SelectDiaryFacts, AnswersWithTheCandidatesOwnIDs) {
  ScriptedLanguageModel model;
  model.answers = {picked({"F2", "F0"})};
  const auto response =
      ActivityLocalSummarizer::selectDiaryFacts(model, requestOf({"a", "b", "c"}, ActivityDiaryLevel::day), {});
  EXPECT_EQ(response.revision, "r7");
  EXPECT_EQ(response.factIDs, (std::vector<std::string>{"fact-2", "fact-0"}));
  ASSERT_EQ(model.calls.size(), 1u);
  EXPECT_NE(model.calls[0].instructions.find("for a Daily work diary."), std::string::npos);
  EXPECT_EQ(model.calls[0].prompt.substr(0, 35), "[F0] Editor at 2025-05-01T09:30:00Z");
  EXPECT_NE(model.calls[0].prompt.find("\na\n\n[F1] Editor at 2025-05-01T09:30:01Z\nb"), std::string::npos);
  EXPECT_EQ(model.calls[0].maximumResponseTokens, 256);
}

TEST(SelectDiaryFacts, RefusesAnAnswerThatNamesNoOfferedFactOnce) {
  for (const auto& labels :
       std::vector<std::vector<std::string>>{{"F3"}, {"F1", "F1"}, {"f1"}, {"1"}, {"F"}, {"F1x"}}) {
    ScriptedLanguageModel model;
    model.answers = {picked(labels)};
    try {
      ActivityLocalSummarizer::selectDiaryFacts(model, requestOf({"a", "b", "c"}), {});
      ADD_FAILURE() << labels.front();
    } catch (const ActivityProcessingFailure& failure) {
      EXPECT_EQ(failure.code, Code::invalidResponse) << labels.front();
    }
  }
}

// A hundred tokens for each fact offered, with the smallest budget of 256 tokens.
std::int64_t hundredPerFact(std::string_view text) {
  std::int64_t facts = 0;
  for (auto at = text.find("[F"); at != std::string_view::npos; at = text.find("[F", at + 1)) ++facts;
  return facts * 100;
}

TEST(SelectDiaryFacts, LeavesOutTheWeakestInnerFactsUntilThePromptFits) {
  ScriptedLanguageModel model;
  model.context = 600;
  model.counter = hundredPerFact;
  model.answers = {picked({"F3", "F0"})};
  // Equal ranks: the earliest inner fact goes first, then the next.
  const auto kept =
      ActivityLocalSummarizer::selectDiaryFacts(model, requestOf({"notes", "notes", "notes", "notes"}), {});
  EXPECT_EQ(kept.factIDs, (std::vector<std::string>{"fact-3", "fact-0"}));
  EXPECT_EQ(model.counted.size(), 3u);
  EXPECT_EQ(model.calls.at(0).prompt.find("[F1]"), std::string::npos);
  EXPECT_EQ(model.calls.at(0).prompt.find("[F2]"), std::string::npos);

  model.answers = {picked({"F1"})};
  EXPECT_THROW(ActivityLocalSummarizer::selectDiaryFacts(model, requestOf({"notes", "notes", "notes", "notes"}), {}),
               ActivityProcessingFailure);

  model.counter = [](std::string_view) { return std::int64_t{1000}; };
  model.counted.clear();
  model.calls.clear();
  try {
    ActivityLocalSummarizer::selectDiaryFacts(model, requestOf({"notes", "notes", "notes"}), {});
    ADD_FAILURE() << "a prompt that cannot fit was sent";
  } catch (const ActivityProcessingFailure& failure) {
    EXPECT_EQ(failure.code, Code::contextLimit);
  }
  EXPECT_EQ(model.counted.size(), 2u);  // three facts, then two, then given up
  EXPECT_TRUE(model.calls.empty());
}

TEST(SelectDiaryFacts, LeavesOutTheInnerFactOfTheLowestRankFirst) {
  const std::vector<std::string> texts{"start", "The import failed because the key expired.", "notes",
                                       "The export failed because the disk was full.", "end"};
  ASSERT_LT(ActivitySemanticSelection::statementRank(texts[2]), ActivitySemanticSelection::statementRank(texts[1]));
  ASSERT_LT(ActivitySemanticSelection::statementRank(texts[2]), ActivitySemanticSelection::statementRank(texts[3]));
  ScriptedLanguageModel model;
  model.context = 912;  // room for four facts of a hundred tokens
  model.counter = hundredPerFact;
  model.answers = {picked({})};
  const auto response = ActivityLocalSummarizer::selectDiaryFacts(model, requestOf(texts), {});
  EXPECT_TRUE(response.factIDs.empty());
  const std::string& prompt = model.calls.at(0).prompt;
  EXPECT_EQ(prompt.find("[F2]"), std::string::npos);
  for (const char* kept : {"[F0]", "[F1]", "[F3]", "[F4]"}) EXPECT_NE(prompt.find(kept), std::string::npos) << kept;
}

TEST(SelectDiaryFacts, NeedsTheModel) {
  ScriptedLanguageModel model;
  model.available = false;
  EXPECT_THROW(ActivityLocalSummarizer::selectDiaryFacts(model, requestOf({"a"}), {}), ActivityProcessingFailure);
  EXPECT_TRUE(model.calls.empty());
}

}  // namespace
}  // namespace tessaryn
