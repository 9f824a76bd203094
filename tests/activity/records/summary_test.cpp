#include "tessaryn/activity/records/summary.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "tessaryn/activity/records/prior_context.hpp"
#include "tessaryn/activity/records/summary_request.hpp"
#include "tessaryn/activity/records/work_context.hpp"

namespace tessaryn {
namespace {

std::string repeated(std::string_view character, std::size_t count) {
  std::string text;
  for (std::size_t index = 0; index < count; ++index) text += character;
  return text;
}

TEST(ActivitySummary, CutsTitleTextAndCategoryButNotTheModel) {
  const std::string model(500, 'm');
  const auto summary =
      ActivitySummary::make(std::string(121, 't'), std::string(1201, 'x'), std::string(61, 'c'), model, Date());
  EXPECT_EQ(summary.title, std::string(120, 't'));
  EXPECT_EQ(summary.text, std::string(1200, 'x'));
  EXPECT_EQ(summary.category, std::string(60, 'c'));
  EXPECT_EQ(summary.model, model);
  EXPECT_FALSE(summary.sourceReferences || summary.sourceReferencesLimited);
  // A letter with a combining accent in the 120th place stays whole.
  const std::string title = std::string(119, 't') + "e\xCC\x81" + "tail";
  EXPECT_EQ(ActivitySummary::make(title, "", "", "m", Date()).title, std::string(119, 't') + "e\xCC\x81");
  EXPECT_EQ(ActivitySummary::make(std::string(120, 't'), "", "", "m", Date()).title, std::string(120, 't'));
}

TEST(ActivitySummaryDetails, KeepsTheFirstHighlightsAndDetails) {
  const std::vector<std::string> highlights(6, std::string(301, 'h'));
  std::vector<ActivityRetainedDetail> retained(15);
  for (std::size_t index = 0; index < retained.size(); ++index) retained[index].text = std::to_string(index);
  const auto details =
      ActivitySummaryDetails::make(std::string(501, 'c'), highlights, std::string(301, 'l'), retained, false);
  EXPECT_EQ(details.context.size(), 500u);
  ASSERT_EQ(details.highlights.size(), 4u);
  EXPECT_EQ(details.highlights[3], std::string(300, 'h'));
  EXPECT_EQ(details.limitations.size(), 300u);
  const auto kept = details.retainedDetails.value_or(std::vector<ActivityRetainedDetail>{});
  ASSERT_EQ(kept.size(), 12u);
  EXPECT_EQ(kept.back().text, "11");
  EXPECT_EQ(details.detailLimitReached, false);
  EXPECT_FALSE(details.workContext || details.workContextVersion || details.attributionVersion ||
               details.recallEntries || details.unlinkedDetailBatches);

  const auto empty = ActivitySummaryDetails::make("", {}, "");
  EXPECT_TRUE(empty.highlights.empty());
  EXPECT_FALSE(empty.retainedDetails);
}

// Characters of many bytes each: the character limits alone would let a summary outgrow its line.
TEST(ActivitySummaryRecords, HoldTheirByteBoundsWhateverTheCharactersTake) {
  const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";  // 18 bytes
  const auto summary = ActivitySummary::make(repeated(family, 120), repeated(family, 1200), "", "m", Date());
  EXPECT_EQ(summary.title, repeated(family, ActivitySummary::maximumTitleBytes / family.size()));
  EXPECT_EQ(summary.text, repeated(family, ActivitySummary::maximumTextBytes / family.size()));

  const auto details = ActivitySummaryDetails::make(repeated(family, 500), {repeated(family, 300)}, "");
  EXPECT_EQ(details.context, repeated(family, ActivitySummaryDetails::maximumContextBytes / family.size()));
  EXPECT_EQ(details.highlights.at(0), repeated(family, ActivitySummaryDetails::maximumHighlightBytes / family.size()));

  // Twelve details that each name a long document keep only as many as their wire form allows.
  std::vector<ActivityRetainedDetail> retained(12);
  for (auto& detail : retained) {
    detail.text = "The release keeps the old format.";
    detail.sourceDocumentID = repeated("窓", 3000);
  }
  const auto kept = ActivitySummaryDetails::make("", {}, "", retained).retainedDetails;
  EXPECT_EQ(kept.value_or(std::vector<ActivityRetainedDetail>{}).size(), 3u);
}

TEST(ActivitySummaryRecords, ConstructorsCutTheirTexts) {
  EXPECT_EQ(ActivityPriorContext::make(Uuid::random(), Date(), repeated("\xC3\xA9", 700)).text,
            repeated("\xC3\xA9", 600));
  const auto request = ActivitySummaryRequest::make(ActivitySegment{}, std::nullopt, std::string(1601, 's'), 2, 3);
  EXPECT_EQ(request.earlierBatchSummary, std::string(1600, 's'));
  EXPECT_EQ(request.batchIndex, 2);
  EXPECT_FALSE(request.earlierCandidates);
  EXPECT_FALSE(ActivitySummaryRequest::make(ActivitySegment{}, std::nullopt, std::nullopt, 1, 1).earlierBatchSummary);
}

ActivityWorkContext validContext() {
  ActivityWorkContext context;
  context.id = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F-3";
  context.text = "Why does the importer drop the last row?";
  context.role = ActivityWorkRole::question;
  context.appID = "com.openai.chat";
  context.observedAt = context.lastObservedAt = Date::fromSecondsSince1970(1'700'000'000);
  context.observationIDs = {Uuid::random()};
  context.blockIDs = {Uuid::random()};
  return context;
}

TEST(ActivityWorkContext, ChecksTextsListsRoleAndTimes) {
  EXPECT_TRUE(validContext().isValid());
  const auto changed = [](auto change) {
    ActivityWorkContext context = validContext();
    change(context);
    return context.isValid();
  };
  EXPECT_TRUE(changed([](auto& c) { c.documentID = ""; }));
  EXPECT_TRUE(changed([](auto& c) { c.text = std::string(20, 'x'); }));
  EXPECT_FALSE(changed([](auto& c) { c.text = std::string(19, 'x'); }));
  EXPECT_FALSE(changed([](auto& c) { c.text = std::string(901, 'x'); }));
  EXPECT_FALSE(changed([](auto& c) { c.id = ""; }));
  EXPECT_FALSE(changed([](auto& c) { c.role = ActivityWorkRole::report; }));
  EXPECT_FALSE(changed([](auto& c) { c.subject = std::string(201, 's'); }));
  EXPECT_FALSE(changed([](auto& c) { c.appID = ""; }));
  EXPECT_FALSE(changed([](auto& c) { c.documentID = std::string(769, 'd'); }));
  EXPECT_FALSE(changed([](auto& c) { c.observedAt = c.lastObservedAt + 1; }));
  EXPECT_FALSE(changed([](auto& c) { c.lastObservedAt = Date::fromSecondsSince1970(NAN); }));
  EXPECT_FALSE(changed([](auto& c) { c.blockIDs = std::vector<Uuid>(9); }));
  EXPECT_FALSE(changed([](auto& c) { c.observationIDs.clear(); }));
  EXPECT_FALSE(changed([](auto& c) { c.discoveryReferenceIDs = std::vector<std::string>(9); }));
}

}  // namespace
}  // namespace tessaryn
