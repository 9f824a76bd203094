#include "tessaryn/activity/evidence/captured_sentence.hpp"

#include <gtest/gtest.h>

#include "tessaryn/activity/evidence/rewording_verdict.hpp"

namespace tessaryn {
namespace {

using ActivityFactualChecks::capturedSentence;
using ActivityFactualChecks::rewordingVerdict;

TEST(ActivityCapturedSentence, FindsTheSentenceThatHoldsTheQuote) {
  const std::string evidence = "Header line\nThe build failed. The cache was stale because the key changed. Done";
  EXPECT_EQ(capturedSentence("cache was stale", evidence, evidence, false),
            "The cache was stale because the key changed.");
  EXPECT_EQ(capturedSentence("missing words", evidence, evidence, false), std::nullopt);
  EXPECT_EQ(capturedSentence("failed. The cache", evidence, evidence, false), std::nullopt);  // Across sentences.
  EXPECT_EQ(capturedSentence("cache was stale", evidence, "another source", false), std::nullopt);
  const std::string tooLong = "Word " + std::string(600, 'x') + " end.";
  EXPECT_EQ(capturedSentence("Word", tooLong, tooLong, false), std::nullopt);
}

TEST(ActivityCapturedSentence, APartialCaptureIsStricter) {
  const std::string evidence = "and then the import stopped at row 12.\nWhy does the import stop at row 12?";
  EXPECT_TRUE(capturedSentence("the import stopped", evidence, evidence, false));
  EXPECT_FALSE(capturedSentence("the import stopped", evidence, evidence, true));
  EXPECT_TRUE(capturedSentence("import stop at", evidence, evidence, false));
  EXPECT_FALSE(capturedSentence("import stop at", evidence, evidence, true));
}

TEST(ActivityRewordingVerdict, ComparesWordsAndNumbers) {
  const std::string seen = "The importer drops the last 12 rows of the file.";
  EXPECT_EQ(rewordingVerdict("The importer drops the last 12 rows of the file.", seen),
            ActivityRewordingVerdict::sameWords);
  EXPECT_EQ(rewordingVerdict("The document states that the importer drops the last 12 rows of the file.", seen),
            ActivityRewordingVerdict::sameWords);
  EXPECT_EQ(rewordingVerdict("The importer drops the last 13 rows of the file.", seen),
            ActivityRewordingVerdict::differentNumbers);
  EXPECT_EQ(rewordingVerdict("The importer skips the last 12 rows of the file.", seen),
            ActivityRewordingVerdict::differentWords);
  EXPECT_EQ(rewordingVerdict("the importer", seen), ActivityRewordingVerdict::noComparableSentence);
}

}  // namespace
}  // namespace tessaryn
