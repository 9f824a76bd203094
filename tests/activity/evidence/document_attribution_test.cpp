#include "tessaryn/activity/evidence/document_attribution.hpp"

#include <gtest/gtest.h>

#include "support/present.hpp"

#include "support/activity/observation_builder.hpp"
#include "tessaryn/foundation/text/graphemes.hpp"

namespace tessaryn {
namespace {

using testing::present;

using ActivityDocumentAttribution::source;
using testing::ObservationBuilder;

constexpr const char* statement = "The importer drops the last row of every file.";

TEST(ActivityDocumentAttribution, NamesTheOneDocumentThatShowsTheStatement) {
  const ActivityDocumentContext document{
      .id = "doc-7", .title = "Importer notes", .locator = "https://Wiki.example.com/importer#top"};
  const ActivityObservation seen =
      ObservationBuilder("com.google.Chrome", "Importer notes - Wiki")
          .block("Sidebar", ActivityContentRegion::navigation)
          .block(statement, ActivityContentRegion::main, document)
          .locators({"https://wiki.example.com/importer", "https://ads.example.net/banner"});
  const auto found = source(statement, std::nullopt, {&seen});
  EXPECT_EQ(found.subject, "Importer notes · document unverified");
  EXPECT_EQ(found.documentID, "https://wiki.example.com/importer");
  ASSERT_EQ(found.sourceReferenceIDs.size(), 1u);
  EXPECT_EQ(found.sourceReferenceIDs.front(), present(seen.sourceReferences).front().id);
}

TEST(ActivityDocumentAttribution, NoPlaceAndSeveralDocumentsAreUnverified) {
  const ActivityObservation first = ObservationBuilder().block(statement).locators({"https://a.example.com/x"});
  const ActivityObservation second =
      ObservationBuilder("com.example.editor", "Other").block(statement).locators({"https://b.example.com/y"});
  EXPECT_EQ(source("Nothing like this was seen anywhere.", std::nullopt, {&first}),
            ActivityStatementSource{.subject = "Source unverified"});
  EXPECT_EQ(source(statement, std::nullopt, {&first, &second}),
            ActivityStatementSource{.subject = "Multiple visible sources · document unverified"});
  // Named blocks take precedence over a search of the text.
  const auto named =
      source(statement, std::vector<Uuid>{present(second.textEvidence).blocks.front().id}, {&first, &second});
  EXPECT_EQ(named.documentID, "https://b.example.com/y");
}

TEST(ActivityDocumentAttribution, LabelsStayWithinTheirLimitAndNameConversations) {
  const std::string longTitle(260, 'T');
  const ActivityObservation chat = ObservationBuilder("com.openai.chat", longTitle).window("9:1:-1").block(statement);
  const auto found = source(statement, std::nullopt, {&chat});
  EXPECT_TRUE(found.subject.ends_with(" · conversation unverified"));
  EXPECT_LE(characterCount(found.subject), 200u);
  EXPECT_EQ(found.documentID, "window:com.openai.chat|9:1:-1");
}

TEST(ActivityDocumentAttribution, CitesAtMostEightReferencesOfTheShowingObservations) {
  std::vector<ActivityObservation> seen;
  seen.reserve(12);
  for (int index = 0; index < 12; ++index) {
    seen.push_back(
        ObservationBuilder("com.google.Chrome", "Page " + std::to_string(index))
            .block(statement, ActivityContentRegion::main,
                   ActivityDocumentContext{.id = "d", .title = "Wiki", .locator = "https://wiki.example.com/p"})
            .locators({"https://wiki.example.com/p"}));
  }
  const auto found = source(statement, std::nullopt, referencesTo(seen));
  EXPECT_EQ(found.sourceReferenceIDs.size(), 1u);  // One page, named under one identity in every capture.
  EXPECT_TRUE(std::is_sorted(found.sourceReferenceIDs.begin(), found.sourceReferenceIDs.end()));
}

}  // namespace
}  // namespace tessaryn
