#include <gtest/gtest.h>

#include "support/wire_round_trip.hpp"
#include "tessaryn/library/search/library_search_response.hpp"

namespace tessaryn {
namespace {

using testing::expectWireRoundTrip;
using testing::failsToDecode;

TEST(LibrarySearchResponse, CarriesEachGroupOrItsError) {
  const auto failed =
      expectWireRoundTrip<LibrarySearchResponse>(R"({"errors":{"activity":"Off.","transcripts":"Not installed."}})");
  EXPECT_FALSE(failed.transcripts);
  EXPECT_FALSE(failed.activity);
  EXPECT_EQ(failed.errors.size(), 2u);
  const auto found = expectWireRoundTrip<LibrarySearchResponse>(
      R"({"activity":{"notices":[],"results":[],"truncated":false},"errors":{},)"
      R"("transcripts":{"pendingTranscripts":0,"results":[],"toolsIndexed":true,"truncated":false}})");
  EXPECT_TRUE(found.activity && found.transcripts);
  EXPECT_TRUE(failsToDecode<LibrarySearchResponse>(R"({"activity":{"notices":[],"results":[],"truncated":false}})"));
}

}  // namespace
}  // namespace tessaryn
