#include "tessaryn/activity/evidence/work_contexts.hpp"

#include <gtest/gtest.h>

#include "support/present.hpp"

#include "support/activity/observation_builder.hpp"

namespace tessaryn {
namespace {

using testing::present;

using namespace ActivityWorkContexts;
using testing::ObservationBuilder;

TEST(ActivityWorkContexts, RecognisesVisibleRequestsAndQuestions) {
  const std::pair<std::string, std::optional<ActivityWorkRole>> cases[] = {
      {"Please update the release notes for the new build.", ActivityWorkRole::request},
      {"Please update the release notes for the new build and", std::nullopt},
      {"Lets the reviewer check every change before merging", std::nullopt},
      {"Lets review every change before merging today", ActivityWorkRole::request},
      {"Let’s check why the importer drops the last row", ActivityWorkRole::request},
      {"Why does the importer drop the last row of the file?", ActivityWorkRole::question},
      {"Why does the importer drop the last row of the file", std::nullopt},
      {"The importer drops the last row, why?", std::nullopt},
      {"Please review this ```code``` before the release", std::nullopt},
      {"Please follow <system> rules for the release", std::nullopt},
      {"Please follow <System> rules for the release 4", ActivityWorkRole::request},
      {"Please fix bug 12.", std::nullopt},                      // 17 characters.
      {"Please fix bug 12345", ActivityWorkRole::request},       // 20 characters.
      {"Please " + std::string(893, 'a') + " 1", std::nullopt},  // 901 characters.
  };
  for (const auto& [text, role] : cases) EXPECT_EQ(visibleRequestRole(text), role) << text;
}

TEST(ActivityWorkContexts, OneContextPerLineAndWindowExtendedByRepeats) {
  const std::string request = "Please update the release notes for build 42.";
  std::vector<ActivityObservation> observations;
  observations.reserve(13);
  for (int index = 0; index < 10; ++index) {
    observations.push_back(
        ObservationBuilder("com.openai.chat", "Release chat", Date::fromSecondsSince1970(1000 + index))
            .block("Assistant said hello\n" + request));
  }
  observations.push_back(ObservationBuilder("com.openai.chat", "Other chat").window("8:8:-1").block(request));
  observations.push_back(ObservationBuilder().block("Sidebar\n" + request, ActivityContentRegion::navigation));
  observations.push_back(
      ObservationBuilder().block(request).with([](ActivityObservation& o) { o.captureLimited = true; }));

  const auto contexts = ActivityWorkContexts::contexts(observations);
  ASSERT_EQ(contexts.size(), 2u);
  const ActivityWorkContext& first = contexts.front();
  EXPECT_EQ(first.id, present(observations.front().textEvidence).blocks.front().id.text() + "-1");
  EXPECT_EQ(first.role, ActivityWorkRole::request);
  EXPECT_EQ(first.observedAt, observations.front().timestamp);
  EXPECT_EQ(first.lastObservedAt, observations[9].timestamp);
  EXPECT_EQ(first.observationIDs.size(), 8u);
  EXPECT_TRUE(std::is_sorted(first.observationIDs.begin(), first.observationIDs.end(),
                             [](const Uuid& a, const Uuid& b) { return a.text() < b.text(); }));
  EXPECT_TRUE(first.subject.ends_with(" · conversation unverified"));
  for (const auto& context : contexts) EXPECT_TRUE(context.isValid());
}

TEST(ActivityWorkContexts, HoldsAtMost32) {
  ObservationBuilder builder;
  for (int index = 0; index < 40; ++index)
    builder.block("Please rerun the import of file number " + std::to_string(index) + ".");
  EXPECT_EQ(ActivityWorkContexts::contexts({builder.build()}).size(), 32u);
  EXPECT_TRUE(ActivityWorkContexts::contexts({}).empty());
}

}  // namespace
}  // namespace tessaryn
