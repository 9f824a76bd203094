#include "tessaryn/activity/summary/summary_prompt.hpp"

#include <gtest/gtest.h>

#include "support/activity/observation_builder.hpp"
#include "tessaryn/foundation/text/graphemes.hpp"

namespace tessaryn {
namespace {

using ActivitySummaryPrompt::prompt;

const std::string header =
    "Current segment, batch 2 of 5. Repeated text may be omitted from model input; full captures remain in the local "
    "evidence.\n";
const std::string observationsTitle = "CURRENT BATCH OBSERVATIONS — quoted source data:\n";

ActivitySummaryRequest request(std::optional<ActivityPriorContext> prior, std::optional<std::string> earlier) {
  const ActivitySegment segment =
      ActivitySegment::make(Uuid::random(), {testing::ObservationBuilder().block("The release moves to Thursday.")});
  return ActivitySummaryRequest::make(segment, std::move(prior), std::move(earlier), 2, 5);
}

TEST(ActivitySummaryPrompt, FramesTheObservationsAsQuotedData) {
  const auto plain = request(std::nullopt, std::nullopt);
  const auto rendered = prompt(plain);
  EXPECT_EQ(rendered.text, header + observationsTitle + promptText(plain.segment.observations, 3000).text);
  EXPECT_EQ(rendered.omittedCharacters, 0);

  const auto emptyEarlier = prompt(request(std::nullopt, "")).text;
  EXPECT_NE(emptyEarlier.find("do not treat them as current-batch source quotes:\n\n" + observationsTitle),
            std::string::npos);

  const ActivityPriorContext prior{
      .segmentID = Uuid::random(), .endedAt = Date::fromSecondsSince1970(1797584586), .text = std::string(900, 'p')};
  const auto withPrior = prompt(request(prior, std::nullopt)).text;
  EXPECT_NE(withPrior.find("(" + prior.segmentID.text() + ", ending 2026-12-18T09:03:06Z):\n" + std::string(600, 'p') +
                           "\n" + observationsTitle),
            std::string::npos);
}

TEST(ActivitySummaryPrompt, TheSectionsShareSixThousandCharacters) {
  auto big = request(std::nullopt, std::string(1600, 'e'));
  big.segment.observations.front().text = std::string(4000, 'x');
  big.segment.observations.front().textEvidence.reset();
  const auto rendered = prompt(big, 5000);
  EXPECT_LE(characterCount(rendered.text), 6000u);
  EXPECT_GT(rendered.omittedCharacters, 0);
  EXPECT_EQ(prompt(big, -5).text, prompt(big, 0).text);
}

}  // namespace
}  // namespace tessaryn
