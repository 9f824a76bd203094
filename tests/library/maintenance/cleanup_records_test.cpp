#include <gtest/gtest.h>

#include <string>

#include "tessaryn/foundation/json/coding_error.hpp"
#include "tessaryn/library/maintenance/cleanup/transcript_cleanup_kind.hpp"
#include "tessaryn/library/maintenance/cleanup/transcript_cleanup_plan.hpp"
#include "tessaryn/library/maintenance/cleanup/transcript_header.hpp"

namespace tessaryn {
namespace {

TEST(TranscriptCleanupKind, IsNamedExactlyByItsStoredName) {
  EXPECT_EQ(cleanupKindNamed("searchCache"), TranscriptCleanupKind::searchCache);
  EXPECT_EQ(cleanupKindNamed("retireExportSnapshots"), TranscriptCleanupKind::retireExportSnapshots);
  for (const char* text : {"SearchCache", "search-cache", "searchcache", ""})
    EXPECT_EQ(cleanupKindNamed(text), std::nullopt);
  for (const auto kind : allCleanupKinds) {
    EXPECT_EQ(cleanupKindNamed(rawValue(kind)), kind);
    EXPECT_FALSE(title(kind).empty());
  }
  EXPECT_EQ(allCleanupKinds.front(), TranscriptCleanupKind::searchCache);
  EXPECT_EQ(rawValue(allCleanupKinds.back()), "retireExportSnapshots");
  EXPECT_EQ(title(TranscriptCleanupKind::compressSources), "Compress original imports");
  EXPECT_EQ(detail(TranscriptCleanupKind::duplicateSnapshots), detail(TranscriptCleanupKind::duplicateSources));
  EXPECT_NE(detail(TranscriptCleanupKind::duplicateSources), detail(TranscriptCleanupKind::compressSources));
  for (const auto kind : allCleanupKinds) {
    EXPECT_EQ(sharesFiles(kind),
              kind == TranscriptCleanupKind::duplicateSources || kind == TranscriptCleanupKind::duplicateSnapshots);
  }
}

CleanupStamp stampAt(const std::string& path, int links = 1) {
  CleanupStamp stamp;
  stamp.path = path;
  stamp.links = links;
  return stamp;
}

TEST(TranscriptCleanupPlan, ShowsTheFirstThirtyPathsAndMapsSharedCopies) {
  TranscriptCleanupPlan plan;
  plan.root = "/library";
  for (int index = 0; index < 45; ++index) {
    plan.selections.push_back({stampAt("/library/agent-imports/" + std::to_string(100 + index)), 7, std::nullopt});
  }
  plan.paths = relativePathsOf(plan.selections, plan.root);
  plan.examples = examplesOf(plan.paths);
  ASSERT_EQ(plan.paths.size(), 45U);
  EXPECT_EQ(plan.paths.front(), "agent-imports/100");
  ASSERT_EQ(plan.examples.size(), 30U);
  EXPECT_EQ(plan.examples.back(), plan.paths[29]);
  EXPECT_TRUE(plan.sharedPaths().empty());

  plan.selections[3].primary = stampAt("/library/agent-imports/keep");
  EXPECT_EQ(plan.sharedPaths(), (std::map<std::string, std::string>{{"agent-imports/103", "agent-imports/keep"}}));
}

TEST(CleanupSelection, DiffersWhenOnlyTheLinkCountDoes) {
  const CleanupSelection one{stampAt("/r/a", 1), 5, std::nullopt};
  const CleanupSelection two{stampAt("/r/a", 2), 5, std::nullopt};
  EXPECT_NE(one, two);
  EXPECT_EQ(one, (CleanupSelection{stampAt("/r/a", 1), 5, std::nullopt}));
  EXPECT_NE(one, (CleanupSelection{stampAt("/r/a", 1), std::nullopt, std::nullopt}));
}

TEST(TranscriptHeader, CountsSegmentsWithoutReadingThem) {
  const auto header = decodeTranscriptHeader(
      R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","updatedAt":"2024-05-01T12:34:56Z","title":"x",)"
      R"("segments":[1,2,3,4,5,6,7,8,9,10,11,{"not":"a segment"}],"agentProvenance":null})");
  EXPECT_EQ(header.segments.count, 12U);
  EXPECT_EQ(header.id.text(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
  EXPECT_FALSE(header.agentProvenance);
  EXPECT_THROW(
      decodeTranscriptHeader(R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","updatedAt":"2024-05-01T12:34:56Z"})"),
      json::DecodingError);
}

}  // namespace
}  // namespace tessaryn
