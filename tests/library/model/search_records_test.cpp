#include <gtest/gtest.h>

#include "support/wire_round_trip.hpp"
#include "tessaryn/library/model/search_compaction.hpp"
#include "tessaryn/library/model/transcript_search_config.hpp"
#include "tessaryn/library/model/transcript_search_query.hpp"
#include "tessaryn/library/model/transcript_search_response.hpp"
#include "tessaryn/library/model/transcript_search_status.hpp"

namespace tessaryn {
namespace {

using testing::expectWireRoundTrip;
using testing::failsToDecode;

constexpr std::string_view hit =
    R"({"ancestors":[{"id":"11111111-2222-4333-8444-555555555555","kind":"conversation","source":"agent-codex",)"
    R"("title":"Parent"}],"anchor":{"block":0,"length":5,"location":12,"message":3,"revision":"0123456789abcdef",)"
    R"("transcriptID":"6F1C2B9E-4A7D-4C1B-9E2A-3D5F7A9B1C2D"},"chatKind":"subagent","contentKind":"text",)"
    R"("date":"2024-05-01T09:00:00.000Z","excerpt":"hello","id":"hit-1",)"
    R"("openURL":"tessaryn:\/\/transcript\/6F1C2B9E-4A7D-4C1B-9E2A-3D5F7A9B1C2D","score":0.25,)"
    R"("source":"agent-codex","stale":false,"title":"Chat"})";

TEST(TranscriptSearchConfig, NeedsTheFourSwitches) {
  const auto config = expectWireRoundTrip<TranscriptSearchConfig>(
      R"({"agentAccess":true,"automaticIndexing":false,"enabled":true,"indexTools":false})");
  EXPECT_FALSE(config.automaticCompaction || config.nodePath || config.modulePath);
  expectWireRoundTrip<TranscriptSearchConfig>(
      R"({"agentAccess":true,"automaticCompaction":true,"automaticIndexing":false,"enabled":true,"indexTools":false,)"
      R"("modulePath":"\/opt\/search","nodePath":"\/usr\/bin\/node"})");
  EXPECT_TRUE(failsToDecode<TranscriptSearchConfig>(R"({"agentAccess":true,"enabled":true,"indexTools":false})"));

  TranscriptSearchConfig withFalse = config;
  withFalse.automaticCompaction = false;
  EXPECT_NE(withFalse, config);
}

TEST(TranscriptSearchQuery, RoundTripsWithOrWithoutItsFilters) {
  expectWireRoundTrip<TranscriptSearchQuery>(
      R"({"includeReviews":false,"includeTools":true,"limit":20,"query":"budget","scope":"all"})");
  expectWireRoundTrip<TranscriptSearchQuery>(
      R"({"before":"2024-06-01T00:00:00.000Z","from":"2024-05-01T00:00:00.000Z","includeReviews":true,)"
      R"("includeTools":false,"limit":5,"query":"q","scope":"chats","source":"agent-codex"})");
  EXPECT_TRUE(failsToDecode<TranscriptSearchQuery>(
      R"({"includeReviews":false,"includeTools":true,"query":"q","scope":"all"})"));
}

TEST(TranscriptSearchResponse, HitsNeedTheirAncestorsButNotAMatchKind) {
  const auto decoded = expectWireRoundTrip<TranscriptSearchHit>(hit);
  EXPECT_EQ(decoded.anchor.location, 12);
  EXPECT_FALSE(decoded.matchKind);
  std::string withNull(hit);
  withNull.insert(withNull.size() - 1, R"(,"matchKind":null)");
  EXPECT_FALSE(TessarynJSON::decode<TranscriptSearchHit>(withNull).matchKind);
  std::string withoutAncestors(hit);
  withoutAncestors.erase(1, withoutAncestors.find(R"("anchor")") - 1);
  EXPECT_TRUE(failsToDecode<TranscriptSearchHit>(withoutAncestors));

  expectWireRoundTrip<TranscriptSearchResponse>(R"({"pendingTranscripts":0,"results":[)" + std::string(hit) +
                                                R"(],"toolsIndexed":true,"truncated":false})");
  std::string badAnchor(hit);
  badAnchor.replace(badAnchor.find("6F1C2B9E-4A7D"), 13, "not-a-uuid-00");
  EXPECT_TRUE(failsToDecode<TranscriptSearchHit>(badAnchor));
}

TEST(TranscriptSearchAnchor, ComparesEveryField) {
  const auto anchor = TessarynJSON::decode<TranscriptSearchHit>(hit).anchor;
  TranscriptSearchAnchor longer = anchor;
  longer.length += 1;
  EXPECT_NE(anchor, longer);
  const TranscriptSearchReference reference{Uuid(), "t", "conversation", "s"};
  TranscriptSearchReference otherKind = reference;
  otherKind.kind = "subagent";
  EXPECT_NE(reference, otherKind);
}

TEST(TranscriptSearchStatus, NeedsItsErrorsList) {
  constexpr std::string_view status =
      R"({"agentAccess":false,"bytes":9007199254740993,"enabled":true,"errors":[],"indexing":false,"installed":true,)"
      R"("passages":10,"pendingTranscripts":1,"toolsIndexed":false,"transcripts":2})";
  const auto decoded = expectWireRoundTrip<TranscriptSearchStatus>(status);
  EXPECT_EQ(decoded.bytes, 9007199254740993);
  EXPECT_FALSE(decoded.compacting || decoded.indexedAt || decoded.progress);
  std::string withoutErrors(status);
  withoutErrors.erase(withoutErrors.find(R"("errors":[],)"), 12);
  EXPECT_TRUE(failsToDecode<TranscriptSearchStatus>(withoutErrors));
}

TEST(SearchCompaction, RecordsRoundTrip) {
  expectWireRoundTrip<SearchCompactionInfo>(
      R"({"automaticEligible":true,"availableBytes":3,"databaseBytes":1,"hasTemporarySpace":false,)"
      R"("reclaimableBytes":2,"requiredFreeBytes":4})");
  expectWireRoundTrip<SearchCompactionResult>(R"({"compacted":true,"reason":"done","reclaimedBytes":5})");
  EXPECT_TRUE(failsToDecode<SearchCompactionResult>(R"({"reason":"done"})"));
}

}  // namespace
}  // namespace tessaryn
