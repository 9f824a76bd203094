#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scripted_language_model.hpp"
#include "support/activity/observation_builder.hpp"
#include "support/activity/processing_failure_code.hpp"
#include "tessaryn/activity/evidence/excerpt_selection.hpp"
#include "tessaryn/activity/records/processing_failure.hpp"
#include "tessaryn/activity/summary/summary_prompt.hpp"
#include "tessaryn/backends/local_summarizer.hpp"
#include "tessaryn/backends/on_device_model.hpp"
#include "tessaryn/foundation/core/clock.hpp"

namespace tessaryn {
namespace {

using Code = ActivityProcessingFailure::Code;
using Kind = LanguageModelError::Kind;
using testing::ObservationBuilder;
using testing::ScriptedLanguageModel;

const FixedClock clock(Date::fromSecondsSince1970(1781600500));

json::Value repeat(bool redundant) {
  json::Value value = json::Value::Object{};
  value["redundant"] = redundant;
  value["secondMoreUseful"] = false;
  return value;
}

// Statements of one window that may repeat each other but are worded apart, so that only the
// model can settle them.
ActivitySegment similarStatements(std::size_t count) {
  const char* subjects[] = {"cache", "parser", "importer", "scheduler", "exporter", "indexer"};
  ObservationBuilder builder;
  for (std::size_t index = 0; index < count; ++index) {
    builder.block(std::string("The ") + subjects[index % 6] + " rewrite keeps the old format.");
  }
  ActivitySegment segment;
  segment.observations.push_back(builder.build());
  return segment;
}

ActivitySegment interactionsOnly(std::optional<std::string> payload) {
  ObservationBuilder builder;
  builder.interaction(ActivityInteraction::Kind::activationAttempt, "Save", std::move(payload));
  ActivitySegment segment;
  segment.observations.push_back(builder.build());
  return segment;
}

Code codeOfFailure(ScriptedLanguageModel& model, const ActivitySegment& segment) {
  return testing::failureCodeOf([&] { ActivityLocalSummarizer::summarize(model, segment, {}, clock); });
}

TEST(Summarize, NeedsEvidence) {
  ScriptedLanguageModel model;
  auto expired = similarStatements(2);
  expired.rawExpired = true;
  EXPECT_EQ(codeOfFailure(model, expired), Code::noEvidence);
  EXPECT_EQ(codeOfFailure(model, ActivitySegment{}), Code::noEvidence);
}

TEST(Summarize, ReadsInteractionsWithoutTheModel) {
  ScriptedLanguageModel model;
  model.available = false;
  const auto summary = ActivityLocalSummarizer::summarize(model, interactionsOnly(std::nullopt), {}, clock);
  EXPECT_EQ(summary.model, "Local interaction evidence (no model)");
  EXPECT_EQ(summary.category, "observed context");
  const auto details = summary.details.value_or(ActivitySummaryDetails{});
  EXPECT_EQ(details.limitations, "Interaction evidence does not establish successful completion.");
  EXPECT_TRUE(details.recallEntries.has_value());
  EXPECT_EQ(summary.generatedAt, clock.now());
  EXPECT_TRUE(model.calls.empty());
  // Typed or copied input, even empty, is for the model to read.
  EXPECT_EQ(codeOfFailure(model, interactionsOnly("")), Code::modelUnavailable);
  EXPECT_EQ(codeOfFailure(model, similarStatements(2)), Code::modelUnavailable);
}

TEST(Summarize, OnlyAFirstBatchIsSummarisedByItsApplications) {
  ScriptedLanguageModel model;
  ActivitySegment segment;
  segment.observations.push_back(ObservationBuilder().build());
  auto request = ActivitySummaryRequest::make(segment, std::nullopt, std::nullopt, 1, 1);
  EXPECT_EQ(ActivityLocalSummarizer::summarize(model, request, {}, clock).model, "Local app attribution (no model)");
  request = ActivitySummaryRequest::make(segment, std::nullopt, "The first batch.", 2, 2);
  EXPECT_EQ(ActivityLocalSummarizer::summarize(model, request, {}, clock).model,
            "Local interaction evidence (no model)");
  EXPECT_TRUE(model.calls.empty());
}

TEST(Summarize, BuildsTheSummaryFromTheSourceWording) {
  ScriptedLanguageModel model;
  model.answers = {repeat(false)};
  const auto summary = ActivityLocalSummarizer::summarize(model, similarStatements(3), {}, clock);
  ASSERT_FALSE(model.calls.empty());
  EXPECT_EQ(model.calls[0].instructions, ActivityLocalSummarizer::repeatInstructions);
  EXPECT_EQ(model.calls[0].prompt.rfind("FIRST:\n", 0), 0u);
  EXPECT_NE(model.calls[0].prompt.find("\n\nSECOND:\n"), std::string::npos);
  EXPECT_EQ(model.calls[0].maximumResponseTokens, 128);
  EXPECT_EQ(summary.model, "Source-ranked recall with Apple on-device semantic checks");
  EXPECT_EQ(summary.category, "captured content");
  ASSERT_TRUE(summary.details && summary.processing);
  const auto details = summary.details.value_or(ActivitySummaryDetails{});
  const auto processing = summary.processing.value_or(ActivitySummaryProcessing{});
  EXPECT_EQ(details.highlights.size(), 3u);
  EXPECT_EQ(details.overviewFromRetainedDetails, true);
  EXPECT_EQ(details.unlinkedDetailBatches, 0);
  EXPECT_EQ(processing.batches, 1);
  EXPECT_EQ(processing.observations, 0);
}

TEST(Summarize, ABatchWithTextButNoDetailIsCountedAsUnlinked) {
  ScriptedLanguageModel model;
  ActivitySegment segment;
  segment.observations.push_back(ObservationBuilder().block("ok").build());
  const auto summary = ActivityLocalSummarizer::summarize(model, segment, {}, clock);
  EXPECT_TRUE(model.calls.empty());
  EXPECT_EQ(summary.model, "Source-ranked recall");
  const auto details = summary.details.value_or(ActivitySummaryDetails{});
  EXPECT_EQ(details.unlinkedDetailBatches, 1);
  EXPECT_EQ(details.overviewFromRetainedDetails, true);
  EXPECT_EQ(details.limitations, "");
}

TEST(Summarize, MarksTheBoundOfTheComparisons) {
  ScriptedLanguageModel model;
  model.answers = {repeat(true)};
  const auto summary = ActivityLocalSummarizer::summarize(model, similarStatements(6), {}, clock);
  EXPECT_EQ(model.calls.size(), 4u);
  EXPECT_EQ(summary.details.value_or(ActivitySummaryDetails{}).limitations,
            " Semantic duplicate checks reached their bound; some repetition may remain.");
}

// The batch's one statement was already taken from an earlier batch: the model sees the pair, the
// statement counts as a repeat rather than an unlinked batch, and the capture's limit is noted.
TEST(Summarize, ComparesTheBatchWithTheEarlierCandidates) {
  ActivitySegment segment = similarStatements(1);
  segment.observations[0].captureLimited = true;
  auto request = ActivitySummaryRequest::make(segment, std::nullopt, std::nullopt, 2, 2);
  auto earlier = ActivityExcerptSelection::candidates(segment.observations,
                                                      ActivitySummaryPrompt::prompt(request, 3000).text, 12, 3000);
  ASSERT_EQ(earlier.size(), 1u);
  // Worded apart from the batch's statement, so that only the model can tell it repeats.
  earlier[0].id = "earlier-" + earlier[0].id;
  earlier[0].detail.text = "The cache rewrite keeps the old file format.";
  request.earlierCandidates = earlier;

  ScriptedLanguageModel model;
  model.answers = {repeat(true)};
  const auto summary = ActivityLocalSummarizer::semanticSummary(model, request, 3000, {}, clock);
  ASSERT_EQ(model.calls.size(), 1u);
  const auto details = summary.details.value_or(ActivitySummaryDetails{});
  EXPECT_TRUE(details.highlights.empty());
  EXPECT_EQ(details.unlinkedDetailBatches, 0);
  EXPECT_EQ(details.limitations,
            "Captured excerpts may omit context. Matching source wording does not establish real-world outcomes.");
}

TEST(Summarize, TriesOnceMoreAfterAFailureThatAnotherRunMayAvoid) {
  struct Case {
    const char* what;
    std::deque<ScriptedLanguageModel::Answer> answers;
    std::optional<Code> failure;
    std::size_t calls;
  };
  const auto error = testing::modelError;
  const Case cases[] = {
      {"window then shape",
       {error(Kind::exceededContextWindowSize), error(Kind::decodingFailure)},
       Code::invalidResponse,
       2},
      {"shape then answer", {error(Kind::decodingFailure), repeat(false)}, std::nullopt, 4},
      {"guardrail at once", {error(Kind::guardrailViolation), repeat(false)}, Code::guardrail, 1},
      {"twice the window", {error(Kind::exceededContextWindowSize)}, Code::contextLimit, 2},
      {"server down", {error(Kind::other), repeat(false)}, Code::helperFailed, 1},
  };
  for (const Case& test : cases) {
    ScriptedLanguageModel model;
    model.answers = test.answers;
    if (test.failure) {
      EXPECT_EQ(codeOfFailure(model, similarStatements(3)), *test.failure) << test.what;
    } else {
      EXPECT_NO_THROW(ActivityLocalSummarizer::summarize(model, similarStatements(3), {}, clock)) << test.what;
    }
    EXPECT_EQ(model.calls.size(), test.calls) << test.what;
  }
}

// Long statements fill the 3000 characters of a first run; the shorter run shows the model less.
TEST(Summarize, TheRunAfterAPromptThatDidNotFitShowsLessOfTheBatch) {
  // Statements for the model to compare, then pages of text that fill the prompt.
  const auto longStatements = [] {
    ActivitySegment segment = similarStatements(3);
    std::string filler;
    while (filler.size() < 600) filler += "lorem ipsum dolor sit amet ";
    for (int page = 1; page <= 4; ++page) {
      ObservationBuilder builder("com.example.reader", "Page " + std::to_string(page),
                                 Date::fromSecondsSince1970(1781600000 + 10 * page));
      segment.observations.push_back(builder.block(filler).build());
    }
    return segment;
  }();
  ScriptedLanguageModel whole;
  whole.answers = {repeat(false)};
  const auto first = ActivityLocalSummarizer::summarize(whole, longStatements, {}, clock);
  ScriptedLanguageModel retried;
  retried.answers = {testing::modelError(Kind::exceededContextWindowSize), repeat(false)};
  const auto second = ActivityLocalSummarizer::summarize(retried, longStatements, {}, clock);
  const auto omitted = [](const ActivitySummary& summary) {
    return summary.processing.value_or(ActivitySummaryProcessing{}).omittedCharacters;
  };
  EXPECT_GT(omitted(second), omitted(first));
}

TEST(CompareExcerpts, RefusesAPairOverTheCountedBudget) {
  ScriptedLanguageModel model;
  model.answers = {repeat(false)};
  model.context = 600;  // The budget is 256 tokens, not 88.
  model.counter = [](std::string_view text) { return static_cast<std::int64_t>(text.size()); };
  ActivityExcerptCandidate first;
  first.id = "C1";
  first.detail.text = std::string(100, 'a');
  ActivityExcerptCandidate second;
  second.id = "C2";
  second.detail.text = "b";
  // Instructions (293 characters) and prompt together pass 256.
  try {
    ActivityLocalSummarizer::compareExcerpts(model, first, second, {});
    ADD_FAILURE() << "a pair over the budget was compared";
  } catch (const ActivityProcessingFailure& failure) {
    EXPECT_EQ(failure.code, Code::contextLimit);
  }
  EXPECT_TRUE(model.calls.empty());
  EXPECT_EQ(model.counted.at(0).rfind(std::string(ActivityLocalSummarizer::repeatInstructions) + "FIRST:", 0), 0u);
  model.context = 4096;
  const auto verdict = ActivityLocalSummarizer::compareExcerpts(model, first, second, {});
  EXPECT_EQ(verdict.firstID, "C1");
  EXPECT_EQ(verdict.secondID, "C2");
}

TEST(OnDeviceCalls, PassTheModelsAnswersOnAsGiven) {
  ScriptedLanguageModel model;
  EXPECT_TRUE(ActivityLocalSummarizer::chooseExcerptIDs(model, {}, {}).empty());
  EXPECT_TRUE(model.calls.empty());

  json::Value picked = json::Value::Object{};
  picked["ids"] = json::Value::Array{"C9", "C1"};
  json::Value noClaims = json::Value::Object{};
  noClaims["claims"] = json::Value::Array{};
  model.answers = {picked, noClaims};
  ActivityExcerptCandidate candidate;
  candidate.id = "C1";
  EXPECT_EQ(ActivityLocalSummarizer::chooseExcerptIDs(model, {candidate}, {}), (std::vector<std::string>{"C9", "C1"}));
  EXPECT_EQ(model.calls.at(0).maximumResponseTokens, 256);
  EXPECT_TRUE(ActivityLocalSummarizer::writeNarrative(model, "Write.", "[E0] x", {}).empty());
  EXPECT_EQ(model.calls.at(1).instructions, "Write.");
  EXPECT_EQ(model.calls.at(1).maximumResponseTokens, 1400);

  // Claims come back as written, even one that cites evidence the prompt never offered.
  json::Value claim = json::Value::Object{};
  claim["text"] = "Ana moved the release.";
  claim["factIDs"] = json::Value::Array{"E7", "E0"};
  json::Value claims = json::Value::Object{};
  claims["claims"] = json::Value::Array{claim};
  json::Value supported = json::Value::Object{};
  supported["supported"] = json::Value::Array{2, 0};
  model.answers = {claims, supported};
  const auto written = ActivityLocalSummarizer::writeNarrative(model, "Write.", "[E0] x", {});
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].text, "Ana moved the release.");
  EXPECT_EQ(written[0].factIDs, (std::vector<std::string>{"E7", "E0"}));
  EXPECT_EQ(ActivityLocalSummarizer::verifyNarrative(model, "Check.", "[C0] x", {}), (std::vector<std::int64_t>{2, 0}));
  EXPECT_EQ(model.calls.back().instructions, "Check.");
  EXPECT_EQ(model.calls.back().maximumResponseTokens, 128);
}

TEST(FitsContext, CountsTokensOrBytes) {
  ScriptedLanguageModel model;
  EXPECT_TRUE(ActivityLocalSummarizer::fitsContext(model, std::string(6500, 'x'), {}));
  EXPECT_FALSE(ActivityLocalSummarizer::fitsContext(model, std::string(6499, 'x') + "é", {}));
  model.counter = [](std::string_view text) { return static_cast<std::int64_t>(text.size()); };
  model.context = 4096;
  EXPECT_TRUE(ActivityLocalSummarizer::fitsContext(model, std::string(2496, 'x'), {}));
  EXPECT_FALSE(ActivityLocalSummarizer::fitsContext(model, std::string(2497, 'x'), {}));
}

}  // namespace
}  // namespace tessaryn
