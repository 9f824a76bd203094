#include "tessaryn/activity/evidence/retained_details.hpp"

#include <gtest/gtest.h>

#include "support/present.hpp"

#include "support/activity/observation_builder.hpp"
#include "tessaryn/activity/evidence/semantic_selection.hpp"
#include "tessaryn/foundation/text/graphemes.hpp"

namespace tessaryn {
namespace {

using testing::present;

using namespace ActivityRetainedDetails;
using Kind = ActivityInteraction::Kind;
using testing::ObservationBuilder;

std::string repeated(const std::string& piece, std::size_t characters) {
  std::string text;
  while (characterCount(text) < characters) text += piece;
  return std::string(characterPrefix(text, characters));
}

TEST(ActivityRetainedDetails, CutsLongStatementsAtASentenceOrAWord) {
  const std::string sentenceAt150 = repeated("word ", 149) + "." + repeated(" more", 151);
  EXPECT_EQ(limitedText(sentenceAt150), sentenceAt150.substr(0, 150));
  const std::string sentenceAt60 = repeated("word ", 59) + "." + repeated(" more", 241);
  const std::string cut = limitedText(sentenceAt60);
  EXPECT_TRUE(cut.ends_with("…"));
  EXPECT_LE(characterCount(cut), 300u);
  EXPECT_EQ(limitedText(std::string(301, 'x')), std::string(300, 'x'));
  EXPECT_EQ(limitedText(std::string(300, 'x')), std::string(300, 'x'));

  const std::vector<Uuid> ids = {Uuid::random(), Uuid::random(), Uuid::random(), Uuid::random()};
  const auto detail = plain("Short.", ids);
  EXPECT_EQ(detail.sourceObservationIDs, std::vector<Uuid>(ids.begin(), ids.begin() + 3));
  EXPECT_FALSE(detail.evidenceKind || detail.sourceBlockIDs || detail.sourceSubject);
}

TEST(ActivityRetainedDetails, KeepsTypedOrCopiedTextExactly) {
  const std::string copied = "Deploy window moved to 14:00";
  const ActivityObservation pasted = ObservationBuilder().interaction(Kind::clipboardPaste, "Editor", copied);
  const ActivityObservation drafted = ObservationBuilder().interaction(Kind::draft, "Reply", copied);
  const std::string source = "Paste attempt · Editor:\n" + copied;

  const auto clipboard = present(withProvenance(copied, copied, {&pasted}, source));
  EXPECT_EQ(clipboard.evidenceKind, "clipboard");
  EXPECT_FALSE(clipboard.sourceBlockIDs || clipboard.sourceSubject || clipboard.sourceDocumentID);
  EXPECT_EQ(present(withProvenance(copied, copied, {&pasted, &drafted}, source)).evidenceKind, "draft");
  EXPECT_FALSE(withProvenance("x", "x", {&pasted}, "x"));  // One character is too little.
  EXPECT_FALSE(withProvenance(copied, copied, {&pasted}, "elsewhere"));
}

TEST(ActivityRetainedDetails, KeepsAVisibleStatementOnlyWhereItWasSeen) {
  const std::string statement = "The release moves to Thursday because the security review slipped.";
  const ActivityObservation seen = ObservationBuilder().block("Release plan").block(statement);
  const ActivityObservation other = ObservationBuilder().block("Nothing about the release here, just lunch plans.");
  const std::string source = seen.text;

  const auto detail = present(withProvenance(statement, quoteOf(statement), {&other, &seen}, source));
  EXPECT_EQ(detail.sourceObservationIDs, std::vector<Uuid>{seen.id});
  EXPECT_EQ(detail.sourceBlockIDs, std::vector<Uuid>{present(seen.textEvidence).blocks[1].id});
  EXPECT_EQ(detail.sourceSubject, "Release plan · document unverified");
  EXPECT_FALSE(detail.evidenceKind);

  EXPECT_FALSE(withProvenance(statement, quoteOf(statement), {&seen}, "another text"));
  EXPECT_FALSE(withProvenance("The release moves to Friday because the security review slipped.",
                              "The release moves to Friday because", {&seen}, source));
  const std::string twoLines = "The release moves to Thursday\nbecause the security review slipped.";
  EXPECT_FALSE(withProvenance(twoLines, twoLines, {&seen}, twoLines));
}

TEST(ActivityRetainedDetails, AnObservationWithoutVisibleTextSupportsOnlyThroughPayloads) {
  const std::string statement = "The release moves to Thursday because the security review slipped.";
  const ActivityObservation blind =
      ObservationBuilder().block(statement).with([](ActivityObservation& o) { o.mainTextCharacters = 0; });
  EXPECT_FALSE(withProvenance(statement, statement, {&blind}, blind.text));
  const ActivityObservation typed = ObservationBuilder(blind).interaction(Kind::draft, "Reply", statement);
  EXPECT_EQ(present(withProvenance(statement, statement, {&typed}, typed.text)).evidenceKind, "draft");
}

TEST(ActivityRetainedDetails, RestatesACapturedSentence) {
  const ActivityObservation kept =
      ObservationBuilder().block("Marco approved the migration on Sunday after the review.");
  const auto found = present(restated("Marco approved the migration on Sunday", {&kept}, kept.text));
  EXPECT_EQ(found.text, "Marco approved the migration on Sunday after the review.");
  EXPECT_EQ(found.sourceObservationIDs, std::vector<Uuid>{kept.id});
  // Dropping an article changes the words, and a changed sentence is no quote of the source.
  const ActivityObservation listed =
      ObservationBuilder().block("The migration requires a maintenance window on Sunday.");
  EXPECT_FALSE(restated("migration requires a maintenance window", {&listed}, listed.text));
}

TEST(ActivityRetainedDetails, SelectsDistinctDetailsUnderALimit) {
  const auto detail = [](const std::string& text, std::optional<std::string> kind = std::nullopt) {
    ActivityRetainedDetail made = plain(text, {});
    made.evidenceKind = std::move(kind);
    return made;
  };
  const std::vector<ActivityRetainedDetail> first = {detail("The upload failed because the token expired."),
                                                     detail("Marco approved the schema migration."),
                                                     detail("Release 4.2 ships on Thursday.")};
  const std::vector<ActivityRetainedDetail> second = {detail("Priya owns the onboarding checklist."),
                                                      detail("The importer must skip empty rows."),
                                                      detail("Please continue", "draft")};
  EXPECT_TRUE(selectDistinct(first, second, 0, {}).empty());
  const auto all = selectDistinct(first, second, 10, {});
  ASSERT_EQ(all.size(), 6u);
  EXPECT_EQ(all.back().text, "Please continue");  // A boilerplate draft survives.
  EXPECT_EQ(selectDistinct(first, {detail("Please continue")}, 10, {}).size(), 3u);

  const auto three = selectDistinct(first, second, 3, {});
  ASSERT_EQ(three.size(), 3u);
  // In kept order, and no two of one role while another role is left.
  std::set<std::string_view> roles;
  for (const auto& kept : three) roles.insert(ActivitySemanticSelection::roleLabel(kept.text));
  EXPECT_EQ(roles.size(), 3u);
}

TEST(ActivityRetainedDetails, ShowsDetailsWithinACharacterBudget) {
  const std::vector<ActivityRetainedDetail> details = {
      plain(std::string(30, 'a'), {}), plain(std::string(200, 'b'), {}), plain(std::string(200, 'c'), {})};
  const std::string excerpt = visibleExcerpt(details, 100);
  EXPECT_LE(characterCount(excerpt), 100u);
  EXPECT_TRUE(excerpt.starts_with(std::string(30, 'a') + "\n"));
  EXPECT_NE(excerpt.find("[… visible excerpt …]"), std::string::npos);
  EXPECT_EQ(visibleExcerpt({}, 100), "");
}

}  // namespace
}  // namespace tessaryn
