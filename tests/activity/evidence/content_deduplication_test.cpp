#include "tessaryn/activity/evidence/content_deduplication.hpp"

#include <gtest/gtest.h>

#include "candidates.hpp"
#include "support/activity/observation_builder.hpp"

namespace tessaryn {
namespace {

using namespace ActivityContentDeduplication;
using testing::candidate;

TEST(ActivityContentDeduplication, WordsTokensAndValidationWording) {
  EXPECT_EQ(words("Fix fooBar-baz isn't done"), (std::vector<std::string>{"fix", "foobar", "baz", "isn", "t", "done"}));
  EXPECT_TRUE(words("?!… --").empty());
  EXPECT_EQ(specialTokens("Run `make all` for #release-4 in /src/app.cpp, then #release-4 again"),
            (std::set<std::string>{"`make all`", "#release-4", "/src/app.cpp"}));

  EXPECT_EQ(validationWording("All 12 tests passed"), "successful validation");
  EXPECT_EQ(validationWording("3 tests failed"), "3 failed");
  EXPECT_EQ(validationWording("latest local validation: 3 tests failed"), "3 failed");
  EXPECT_EQ(validationWording("Uploader 3 tests failed"), std::nullopt);  // A word outside the vocabulary.
  EXPECT_EQ(validationWording("3 tests passed and 1 failed"), std::nullopt);
  EXPECT_EQ(validationWording("tests failed"), std::nullopt);
}

TEST(ActivityContentDeduplication, SameSourceNeedsOneAppSubjectAndKind) {
  EXPECT_TRUE(isSameSource(candidate("a", "x"), candidate("b", "y")));  // A shared observation.

  auto elsewhere = candidate("b", "y");
  elsewhere.detail.sourceObservationIDs = {Uuid::random()};
  EXPECT_TRUE(isSameSource(candidate("a", "x"), elsewhere));  // The same document of the same app.
  EXPECT_TRUE(isSameSource(candidate("a", "x", "content"), elsewhere));
  auto drafted = elsewhere;
  drafted.detail.evidenceKind = "draft";
  EXPECT_FALSE(isSameSource(candidate("a", "x", "draft"), drafted));  // Drafts match only in one observation.
  elsewhere.windowID = "doc-2";
  EXPECT_FALSE(isSameSource(candidate("a", "x"), elsewhere));
  auto otherSubject = candidate("b", "y");
  otherSubject.subject = "Budget · document unverified";
  EXPECT_FALSE(isSameSource(candidate("a", "x"), otherSubject));
}

TEST(ActivityContentDeduplication, RepeatsAreIdenticalWordingOrCompatibleValidationLines) {
  const auto prepared = [](const char* text) { return Prepared::of(candidate("c", text)); };
  EXPECT_EQ(redundancy(prepared("The  cache is\nwarm"), prepared("The cache is warm")), Survivor::first);
  EXPECT_EQ(redundancy(prepared("latest local validation 42 tests passed"), prepared("42 tests passed locally")),
            std::nullopt);  // "locally" is no validation word.
  // The shorter validation line says nothing that the longer one does not: the longer one stays.
  EXPECT_EQ(redundancy(prepared("all 42 tests passed including browser"), prepared("all 42 tests passed")),
            Survivor::first);
  EXPECT_EQ(redundancy(prepared("all 42 tests passed"), prepared("all 42 tests passed including browser")),
            Survivor::second);
  EXPECT_EQ(redundancy(prepared("latest 42 tests passed with 3"), prepared("latest 42 tests passed")), std::nullopt);
  EXPECT_EQ(redundancy(prepared("The importer drops the last row"), prepared("The importer drops the final row")),
            std::nullopt);
  auto other = candidate("c", "The cache is warm", std::nullopt, "com.example.other");
  EXPECT_EQ(redundancy(prepared("The cache is warm"), Prepared::of(other)), std::nullopt);
}

TEST(ActivityContentDeduplication, ValidationLinesKeepTheOneThatSaysMore) {
  const auto a = Prepared::of(candidate("a", "local validation and 42 tests passed"));
  const auto b = Prepared::of(candidate("b", "local validation plus 42 tests passed"));
  EXPECT_EQ(redundancy(a, b), Survivor::first);  // The connectors aside, the same words.
  EXPECT_TRUE(compatibleValidationLines(words("all library module tests passed"), words("all module tests passed")));
  EXPECT_FALSE(compatibleValidationLines(words("all module tests passed"), words("all library module tests passed")));
}

TEST(ActivityContentDeduplication, ExcerptCandidateDescribesItsCitedSource) {
  const ActivityObservation seen = testing::ObservationBuilder("com.example.editor", "Release plan")
                                       .appName(std::string(70, 'E'))
                                       .block("The release moves to Thursday because the review slipped.");
  ActivityRetainedDetail detail;
  detail.text = "The release moves to Thursday because the review slipped.";
  detail.sourceObservationIDs = {seen.id};
  const auto described = excerptCandidate(detail, std::vector<ActivityObservation>{seen});
  EXPECT_EQ(described.id, "");
  EXPECT_EQ(described.bundleID, "com.example.editor");
  EXPECT_LE(described.appName.size(), 60u * 3);
  EXPECT_TRUE(described.appName.ends_with("…"));
  EXPECT_EQ(described.subject, "Release plan · document unverified");
  EXPECT_TRUE(described.windowID);

  detail.sourceObservationIDs = {Uuid::random()};
  const auto uncited = excerptCandidate(detail, std::vector<ActivityObservation>{seen});
  EXPECT_EQ(uncited.appName, "");
  EXPECT_EQ(uncited.bundleID, std::nullopt);
  EXPECT_EQ(uncited.subject, "Source unverified");
}

}  // namespace
}  // namespace tessaryn
