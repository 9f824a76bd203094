#include "tessaryn/library/agents/mcp_tool_arguments.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessaryn/foundation/json/coding.hpp"
#include "tessaryn/library/agents/passage_id.hpp"

namespace tessaryn {
namespace {

constexpr std::string_view transcript = "6F9619FF-8B86-D011-B42D-00C04FC964FF";

struct ArgumentCase {
  std::string_view tool;
  std::string arguments;
  std::string_view refusal;  ///< empty: accepted
};

std::string passage(std::string_view rest) { return std::string(transcript) + ":" + std::string(rest); }

std::string withPassage(std::string_view rest) { return R"({"passageID":")" + passage(rest) + R"("})"; }

TEST(McpToolArguments, AcceptsWhatTheSchemaAllowsAndNamesTheFirstFault) {
  const std::vector<ArgumentCase> cases = {
      {"transcripts_search", R"({"query":"q","limit":1})", ""},
      {"transcripts_search", R"({"query":"q","limit":100,"scope":"all","includeTools":false,"from":"2024"})", ""},
      {"transcripts_search", R"({"query":"q","limit":0})", "The argument limit must be an integer from 1 to 100."},
      {"transcripts_search", R"({"query":"q","limit":101})", "The argument limit must be an integer from 1 to 100."},
      {"transcripts_search", R"({"query":"q","limit":2.5})", "The argument limit must be an integer from 1 to 100."},
      {"transcripts_search", R"({"query":"q","limit":"10"})", "The argument limit must be an integer from 1 to 100."},
      {"transcripts_search", R"({"query":"q","limit":null})", "The argument limit must be an integer from 1 to 100."},
      {"transcripts_search", R"({"query":"q","limit":18446744073709551615})",
       "The argument limit must be an integer from 1 to 100."},
      {"transcripts_search", R"({"query":"q","limit":1e300})", "The argument limit must be an integer from 1 to 100."},
      {"transcripts_search", R"({"query":7})", "The argument query must be a text."},
      {"transcripts_search", R"({"query":"q","includeReviews":"yes"})",
       "The argument includeReviews must be true or false."},
      {"transcripts_search", R"({"query":"q","scope":"All"})",
       "The argument scope must be one of: all, meetings, chats."},
      {"transcripts_search", R"({})", "The tool transcripts_search needs the argument query."},
      {"transcripts_search", R"({"query":"q","Limit":5})", "The tool transcripts_search has no argument Limit."},
      {"transcripts_get_transcript",
       R"({"transcriptID":"6f9619ff-8b86-d011-b42d-00c04fc964ff","fromMessage":0,"characterOffset":9223372036854775807})",
       ""},
      {"transcripts_get_transcript", R"({"transcriptID":"6F9619FF-8B86-D011-B42D-00C04FC964FF","fromMessage":-1})",
       "The argument fromMessage must be an integer of at least 0."},
      {"transcripts_get_transcript", R"({"transcriptID":"6F9619FF8B86D011B42D00C04FC964FF"})",
       "The argument transcriptID must be a UUID from a search result."},
      {"transcripts_get_passage", withPassage("0123456789abcDEF:12:0:340:57"), ""},
      {"transcripts_get_passage", R"({"passageID":17})", "The argument passageID must be a text."},
      {"activity_get_day", R"({"dayID":"2024-02-29|UTC","query":"a","factIDs":[]})", ""},
      {"activity_get_day", R"({"dayID":"2024-02-29|UTC","query":""})",
       "The argument query must be a text of 1 to 160 characters."},
      {"activity_get_day", R"({"dayID":"d","query":")" + std::string(160, 'x') + R"("})", ""},
      {"activity_get_day", R"({"dayID":"d","query":")" + std::string(161, 'x') + R"("})",
       "The argument query must be a text of 1 to 160 characters."},
      {"activity_get_day", R"({"dayID":"d","query":9})", "The argument query must be a text of 1 to 160 characters."},
      {"activity_get_diary", R"({"diaryID":"10min-600","factIDs":["a",1]})",
       "The argument factIDs must be a list of at most 64 texts."},
      {"activity_get_diary", R"({"diaryID":"10min-600","offset":39999,"limit":20})", ""},
      {"activity_get_diary", R"({"diaryID":"10min-600","offset":40000})",
       "The argument offset must be an integer from 0 to 39999."},
      {"activity_get_period", R"({"periodID":"yesterday"})",
       "The argument periodID must be a UUID from a search result."},
      {"library_search", R"({"scope":"everything","diaryLevel":"10min","kind":"diary"})", ""},
      {"activity_status", R"({"cursor":"x"})", "The tool activity_status has no argument cursor."},
  };
  for (const ArgumentCase& example : cases) {
    const McpTool* tool = McpToolCatalogue::find(example.tool, true);
    ASSERT_TRUE(tool) << example.tool;
    const json::Value arguments = json::parse(example.arguments);
    try {
      const json::Value::Object checked = checkedToolArguments(*tool, arguments.asObject());
      EXPECT_EQ(example.refusal, "") << example.arguments;
      EXPECT_EQ(json::Value(checked), arguments) << example.arguments;
    } catch (const InvalidToolArguments& refusal) {
      EXPECT_EQ(refusal.what(), example.refusal) << example.arguments;
    }
  }
}

TEST(McpToolArguments, ListsHoldAtMostSixtyFourTexts) {
  const McpTool& tool = *McpToolCatalogue::find("activity_get_day", true);
  json::Value arguments = json::Value::Object{{"dayID", "2024-02-29|UTC"}};
  arguments["factIDs"] = json::Value::Array(64, json::Value("f"));
  EXPECT_NO_THROW(checkedToolArguments(tool, arguments.asObject()));
  arguments["factIDs"].asArray().emplace_back("f");
  EXPECT_THROW(checkedToolArguments(tool, arguments.asObject()), InvalidToolArguments);
}

TEST(McpToolArguments, AWholeNumberWithAFractionIsHandedOnAsAnInteger) {
  const McpTool& tool = *McpToolCatalogue::find("transcripts_get_context", false);
  const json::Value arguments = json::parse(R"({"transcriptID":"6F9619FF-8B86-D011-B42D-00C04FC964FF","limit":3e1})");
  const json::Value::Object checked = checkedToolArguments(tool, arguments.asObject());
  EXPECT_EQ(json::encode(json::Value(checked)),
            R"({"limit":30,"transcriptID":"6F9619FF-8B86-D011-B42D-00C04FC964FF"})");
}

TEST(PassageID, IsTheAnchorOfASearchHitWithinTheBoundsOfALink) {
  for (const std::string_view rest : {"0123456789abcdef:0:0:0:1", "0123456789ABCDEF:9999999:999999:1073741824:12000",
                                      "0123456789abcdef:0012:0:15:40"}) {
    EXPECT_TRUE(isValidPassageID(passage(rest))) << rest;
  }
  for (const std::string_view rest : {
           "0123456789abcdef:0:0:0:0",              // an empty passage
           "0123456789abcdef:10000000:0:0:1",       // message
           "0123456789abcdef:0:1000000:0:1",        // block
           "0123456789abcdef:0:0:1073741825:1",     // location
           "0123456789abcdef:0:0:0:12001",          // length
           "0123456789abcdef:0:0:0:99999999999",    // too many digits
           "0123456789abcdef:-1:0:0:1",             // a sign
           "0123456789abcdef:+1:0:0:1",             // a sign
           "0123456789abcdef:1 :0:0:1",             // a space
           "0123456789abcdef:0:0:1",                // a field missing
           "0123456789abcdef:0:0:0:1:",             // a field too many
           "0123456789abcdef::0:0:1",               // an empty field
           "0123456789abcdeg:0:0:0:1",              // revision digit
           "0123456789abcde:0:0:0:1",               // revision length
           "r7:2:0:15:40",                          // revision form
           "0123456789abcdef:1;DROP TABLE x:0:0:1"  // not a number
       }) {
    EXPECT_FALSE(isValidPassageID(passage(rest))) << rest;
  }
  EXPECT_FALSE(isValidPassageID("0123456789abcdef:0:0:0:1"));
  EXPECT_FALSE(isValidPassageID("6F9619FF8B86D011B42D00C04FC964FF:0123456789abcdef:0:0:0:1"));
  EXPECT_FALSE(isValidPassageID(""));
}

}  // namespace
}  // namespace tessaryn
