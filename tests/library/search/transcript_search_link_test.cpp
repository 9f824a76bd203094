#include "tessaryn/library/search/transcript_search_link.hpp"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>

#include "support/present.hpp"
#include "tessaryn/library/search/transcript_search_hash.hpp"

namespace tessaryn {
namespace {

using testing::present;

const std::string id = "6F1C2B9E-4A7D-4C1B-9E2A-3D5F7A9B1C2D";
const std::string base = "tessaryn://transcript/" + id;
const std::string example = base + "?revision=0123456789abcdef&message=12&block=0&location=340&length=57";

std::optional<TranscriptSearchAnchor> anchorOf(const std::string& link) { return TranscriptSearchLink::anchor(link); }

// A link to the example transcript with the given query.
std::optional<TranscriptSearchAnchor> withQuery(const std::string& query) { return anchorOf(base + "?" + query); }

TEST(TranscriptSearchLink, ReadsTheDocumentedForm) {
  const TranscriptSearchAnchor expected{present(Uuid::parse(id)), "0123456789abcdef", 12, 0, 340, 57};
  EXPECT_EQ(anchorOf(example), expected);
  EXPECT_EQ(withQuery("length=57&location=340&message=12&revision=0123456789abcdef&block=0"), expected);
  EXPECT_EQ(anchorOf("tessaryn://transcript/" + present(Uuid::parse(id)).lowercaseText() +
                     "?revision=0123456789abcdef&message=12&block=0&location=340&length=57"),
            expected);
  EXPECT_EQ(withQuery("revision=ABCDEF0123456789&message=+7&length=1"),
            (TranscriptSearchAnchor{present(Uuid::parse(id)), "ABCDEF0123456789", 7, 0, 0, 1}));
  const auto fullWidth = withQuery("revision=%EF%BC%90123456789abcdeF&message=0&length=1");
  ASSERT_TRUE(fullWidth);
  EXPECT_EQ(present(fullWidth).revision,
            "\xEF\xBC\x90"
            "123456789abcdeF")
      << "full-width digits count, kept as written";
}

TEST(TranscriptSearchLink, RefusesEveryOtherLink) {
  const std::string query = "?revision=0123456789abcdef&message=12&length=57";
  const std::string refused[] = {
      "https://transcript/" + id + query,
      "Tessaryn://transcript/" + id + query,
      "tessaryn://transcripts/" + id + query,
      "tessaryn://TRANSCRIPT/" + id + query,
      "tessaryn://transcript:80/" + id + query,
      "tessaryn://ada@transcript/" + id + query,
      "tessaryn://ada:secret@transcript/" + id + query,
      base + query + "#passage",
      "tessaryn://transcript/extra/" + id + query,
      "tessaryn://transcript/not-a-uuid" + query,
      "tessaryn://transcript/" + id + "/more" + query,
      base,
      "not a url at all \x01",
  };
  for (const std::string& link : refused) EXPECT_FALSE(anchorOf(link)) << link;
}

TEST(TranscriptSearchLink, HoldsEveryItemToItsForm) {
  const std::string revision = "revision=0123456789abcdef";
  const std::string rest = "&message=1&length=1";
  const struct {
    std::string query;
    bool accepted;
  } cases[] = {
      {revision + rest, true},
      {"revision=0123456789abcde" + rest, false},
      {"revision=0123456789abcdef0" + rest, false},
      {"revision=0123456789abcdeg" + rest, false},
      {"revision=0123456789abcde0%CC%81" + rest, false},
      {"message=1&length=1", false},
      {revision + "&length=1", false},
      {revision + "&message=&length=1", false},
      {revision + "&message=1.0&length=1", false},
      {revision + "&message=%201&length=1", false},
      {revision + "&message=-1&length=1", false},
      {revision + "&message=+-1&length=1", false},
      {revision + "&message=9999999&length=1", true},
      {revision + "&message=10000000&length=1", false},
      {revision + "&message=99999999999999999999&length=1", false},
      {revision + rest + "&block=", false},
      {revision + rest + "&block", false},
      {revision + rest + "&block=999999", true},
      {revision + rest + "&block=1000000", false},
      {revision + rest + "&location=1073741824", true},
      {revision + rest + "&location=1073741825", false},
      {revision + "&message=1", false},
      {revision + "&message=1&length=0", false},
      {revision + "&message=1&length=12000", true},
      {revision + "&message=1&length=12001", false},
      {revision + rest + "&message=1", false},
      {revision + rest + "&extra=1", false},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(withQuery(test.query).has_value(), test.accepted) << test.query;
  }
  const auto defaults = withQuery(revision + rest);
  ASSERT_TRUE(defaults);
  EXPECT_EQ(present(defaults).block, 0);
  EXPECT_EQ(present(defaults).location, 0);
}

TEST(TranscriptSearchHash, HashesWhatEqualityCompares) {
  const TranscriptSearchAnchor anchor = present(anchorOf(example));
  TranscriptSearchAnchor longer = anchor;
  longer.length += 1;
  EXPECT_EQ(std::hash<TranscriptSearchAnchor>{}(anchor),
            std::hash<TranscriptSearchAnchor>{}(present(anchorOf(example))));
  EXPECT_NE(std::hash<TranscriptSearchAnchor>{}(anchor), std::hash<TranscriptSearchAnchor>{}(longer));
  const std::unordered_set<TranscriptSearchAnchor> anchors{anchor, longer, present(anchorOf(example))};
  EXPECT_EQ(anchors.size(), 2u);

  const TranscriptSearchReference reference{present(Uuid::parse(id)), "Parent", "conversation", "agent-codex"};
  TranscriptSearchReference otherKind = reference;
  otherKind.kind = "subagent";
  const std::unordered_set<TranscriptSearchReference> references{reference, otherKind, reference};
  EXPECT_EQ(references.size(), 2u);
}

}  // namespace
}  // namespace tessaryn
