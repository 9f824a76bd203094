#include "tessaryn/activity/summary/text_state_cache.hpp"

#include <gtest/gtest.h>

#include "support/activity/observation_builder.hpp"

namespace tessaryn {
namespace {

using testing::ObservationBuilder;
using Selection = ActivityTextStateCache::Selection;

ActivityObservation page(double seconds, std::string second = "The review is due on Friday because Lee is away.",
                         std::string title = "Release plan") {
  return ObservationBuilder("com.example.editor", std::move(title), Date::fromSecondsSince1970(seconds))
      .block("The release moves to Thursday because the security review slipped.")
      .block(std::move(second));
}

TEST(ActivityTextStateCache, SelectsOnlyWhatIsNewInTheSameWindow) {
  ActivityTextStateCache cache;
  EXPECT_EQ(cache.select(page(0)).indices, (std::vector<std::size_t>{0, 1}));
  const Selection repeat = cache.select(page(10));
  EXPECT_TRUE(repeat.indices.empty());
  EXPECT_EQ(repeat.repeatedBlocks, 2);
  EXPECT_GT(repeat.repeatedCharacters, 0);
  // One changed block that reads as statements: only it is new.
  EXPECT_EQ(cache.select(page(20, "The review is due on Monday because Lee is away.")).indices,
            std::vector<std::size_t>{1});
  // A changed block that is a bare counter: every block is new.
  EXPECT_EQ(cache.select(page(30, "12")).indices, (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(cache.select(page(331, "12")).indices, (std::vector<std::size_t>{0, 1}));  // Forgotten after 300 s.
}

TEST(ActivityTextStateCache, ReturningToAContextSeesItAfresh) {
  ActivityTextStateCache cache;
  cache.select(page(0));
  cache.select(page(5, "Other text in the other window for the test.", "Other window"));
  const Selection back = cache.select(page(10));
  EXPECT_TRUE(back.returnedToContext);
  EXPECT_EQ(back.indices.size(), 2u);

  // A window change without text moves the context; a navigation empties the cache.
  cache.select(page(20));
  cache.select(ObservationBuilder("com.example.editor", "Other", Date::fromSecondsSince1970(21)));
  EXPECT_TRUE(cache.select(page(22)).returnedToContext);
  cache.select(ObservationBuilder("com.example.editor", "Release plan", Date::fromSecondsSince1970(23))
                   .with([](ActivityObservation& o) { o.captureCause = ActivityCaptureCause::navigation; }));
  const Selection afterNavigation = cache.select(page(24));
  EXPECT_FALSE(afterNavigation.returnedToContext);
  EXPECT_EQ(afterNavigation.indices.size(), 2u);
}

TEST(ActivityTextStateCache, FreshWhenNothingIdentifiesTheWindowOrCoverageChanges) {
  ActivityTextStateCache cache;
  const auto unnamed = [](double seconds) { return ObservationBuilder(page(seconds)).window(std::nullopt).build(); };
  cache.select(unnamed(0));
  EXPECT_EQ(cache.select(unnamed(1)).indices.size(), 2u);

  ActivityTextStateCache coverage;
  coverage.select(page(0));
  auto heavy = page(1);
  heavy.navigationHeavy = false;
  EXPECT_EQ(coverage.select(heavy).indices.size(), 2u);
}

TEST(ActivityTextStateCache, PartsOfOneCaptureKeepStatesOfTheirOwn) {
  ActivityTextStateCache cache;
  const Uuid capture = Uuid::random();
  const auto part = [&](std::int64_t index, double seconds) {
    auto observation = page(seconds);
    observation.capturePart = ActivityCapturePart{.captureID = capture, .index = index, .count = 3};
    return observation;
  };
  cache.select(part(0, 0));
  cache.select(part(1, 1));
  const Selection again = cache.select(part(1, 2));
  EXPECT_FALSE(again.returnedToContext);
  EXPECT_TRUE(again.indices.empty());
  EXPECT_EQ(cache.select(part(2, 3)).indices.size(), 2u);  // Part 2 was never seen.
}

}  // namespace
}  // namespace tessaryn
