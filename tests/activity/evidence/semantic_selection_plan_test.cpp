#include "tessaryn/activity/evidence/semantic_selection_plan.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "candidates.hpp"
#include "support/wire_round_trip.hpp"
#include "tessaryn/foundation/core/cancelled.hpp"

namespace tessaryn {
namespace {

using ActivitySemanticSelection::plan;
using testing::candidate;

// Statements of the one source that may repeat each other (same terms, shared words) but are
// worded differently, so only the comparison can settle them.
std::vector<ActivityExcerptCandidate> similar(std::size_t count, const std::string& prefix = "C") {
  const char* subjects[] = {"cache", "parser", "importer", "scheduler", "exporter", "indexer"};
  std::vector<ActivityExcerptCandidate> list;
  list.reserve(count);
  for (std::size_t index = 0; index < count; ++index) {
    list.push_back(candidate(prefix + std::to_string(index + 1),
                             std::string("The ") + subjects[index % 6] + " rewrite keeps the old format"));
  }
  return list;
}

struct Recorder {
  std::vector<std::pair<std::string, std::string>> calls;
  bool redundant = false;
  bool secondMoreUseful = false;

  ActivitySemanticSelection::Comparison function() {
    return
        [this](const ActivityExcerptCandidate& first, const ActivityExcerptCandidate& second, const std::stop_token&) {
          calls.emplace_back(first.id, second.id);
          return ActivitySemanticComparison{
              .firstID = "X", .secondID = "Y", .redundant = redundant, .secondMoreUseful = secondMoreUseful};
        };
  }
};

TEST(ActivitySemanticSelectionPlan, EmptyCandidatesMakeAnEmptyPlan) {
  Recorder recorder;
  const auto result = plan({candidate("C1", "Please continue")}, similar(3, "P"), recorder.function());
  EXPECT_EQ(result, ActivitySemanticSelectionPlan{});
  EXPECT_TRUE(recorder.calls.empty());
}

TEST(ActivitySemanticSelectionPlan, AcceptsFourDistinctAndKeepsTheRestEligible) {
  std::vector<ActivityExcerptCandidate> distinct;
  distinct.reserve(6);
  const char* texts[] = {"The upload failed because the token expired",
                         "Marco approved the schema migration",
                         "Release 4.2 ships on Thursday",
                         "Priya owns the onboarding checklist",
                         "Staging runs the nightly import at 02:00",
                         "Lee rotated the signing key"};
  for (std::size_t index = 0; index < 6; ++index)
    distinct.push_back(candidate("C" + std::to_string(index + 1), texts[index]));
  Recorder recorder;
  const auto result = plan(distinct, {}, recorder.function());
  EXPECT_EQ(result.ids.size(), 4u);
  EXPECT_EQ(result.eligibleIDs.size(), 6u);
  EXPECT_TRUE(result.duplicateIDs.empty());
  EXPECT_EQ(result.comparisons, 0);
  EXPECT_EQ(result.rejected, 0);
}

TEST(ActivitySemanticSelectionPlan, SameWordingIsADuplicateWithoutAComparison) {
  Recorder recorder;
  const auto result = plan({candidate("C1", "The  cache rewrite keeps the old format")},
                           {candidate("P1", "The cache rewrite keeps the old format")}, recorder.function());
  EXPECT_EQ(result.duplicateIDs, std::vector<std::string>{"C1"});
  EXPECT_TRUE(result.eligibleIDs.empty());
  EXPECT_TRUE(result.checks.empty());
  EXPECT_TRUE(recorder.calls.empty());
}

TEST(ActivitySemanticSelectionPlan, OnlyTheFirst24EarlierCandidatesAreComparedAgainst) {
  std::vector<ActivityExcerptCandidate> earlier;
  earlier.reserve(25);
  for (int index = 0; index < 24; ++index)
    earlier.push_back(candidate("P" + std::to_string(index), "Lee rotated key " + std::to_string(index)));
  earlier.push_back(candidate("P25", "The cache rewrite keeps the old format"));
  Recorder recorder;
  const auto result = plan({candidate("C1", "The cache rewrite keeps the old format")}, earlier, recorder.function());
  EXPECT_EQ(result.ids, std::vector<std::string>{"C1"});
}

TEST(ActivitySemanticSelectionPlan, TheComparisonDecidesAtMostFourTimes) {
  Recorder recorder;
  recorder.redundant = true;
  const auto result = plan(similar(6), {}, recorder.function());
  // The first is accepted; each later one is compared with it and found redundant, until the bound.
  EXPECT_EQ(result.comparisons, 4);
  ASSERT_EQ(result.checks.size(), 4u);
  EXPECT_EQ(result.checks[0].firstID, result.ids.front());  // The plan's own identifiers, not the answer's.
  EXPECT_EQ(result.checks[0].secondID, recorder.calls[0].second);
  EXPECT_EQ(result.duplicateIDs.size(), 4u);
  EXPECT_EQ(result.ids.size(), 2u);  // The sixth is treated as distinct once no comparison is left.
}

TEST(ActivitySemanticSelectionPlan, ARedundantButMoreUsefulCandidateIsKept) {
  Recorder recorder;
  recorder.redundant = true;
  recorder.secondMoreUseful = true;
  const auto result = plan(similar(2), {}, recorder.function());
  EXPECT_EQ(result.ids.size(), 2u);
  EXPECT_TRUE(result.duplicateIDs.empty());
  EXPECT_EQ(result.comparisons, 1);
}

TEST(ActivitySemanticSelectionPlan, ErrorsAndStopsOfTheComparisonEndThePlan) {
  int calls = 0;
  const auto failing = [&](const ActivityExcerptCandidate&, const ActivityExcerptCandidate&,
                           const std::stop_token&) -> ActivitySemanticComparison {
    if (++calls == 2) throw std::runtime_error("model failed");
    return {};
  };
  EXPECT_THROW(plan(similar(3), {}, failing), std::runtime_error);

  std::stop_source stop;
  stop.request_stop();
  Recorder recorder;
  EXPECT_THROW(plan(similar(2), {}, recorder.function(), stop.get_token()), Cancelled);
  // A plan that needs no comparison completes even when stopped.
  EXPECT_NO_THROW(plan(similar(1), {}, recorder.function(), stop.get_token()));
}

TEST(ActivitySemanticSelectionPlan, RecordsCodeEveryKey) {
  const auto plan = testing::expectWireRoundTrip<ActivitySemanticSelectionPlan>(
      R"({"checks":[{"firstID":"P1","redundant":true,"secondID":"C1","secondMoreUseful":false}],"comparisons":1,)"
      R"("duplicateIDs":["C1"],"eligibleIDs":[],"ids":[],"rejected":0})");
  EXPECT_EQ(plan.checks.front().firstID, "P1");
  EXPECT_TRUE(
      testing::failsToDecode<ActivitySemanticComparison>(R"({"firstID":"P1","secondID":"C1","redundant":true})"));
}

}  // namespace
}  // namespace tessaryn
