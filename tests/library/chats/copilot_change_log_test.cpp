#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/json/activity_wire.hpp"
#include "tessaryn/library/chats/readers/copilot_change_log.hpp"
#include "tessaryn/library/chats/readers/copilot_json_values.hpp"

namespace tessaryn {
namespace {

using CopilotTranscriptFiles::readChangeLog;

/// The session of a change log as compact JSON, or "refused" for the unsupported-transcript error.
std::string replayed(const std::string& log) {
  try {
    const auto result = readChangeLog(log);
    return ActivityWire::encode(result.session) + (result.deferred ? " deferred" : "") +
           (result.replaced ? " replaced " + std::to_string(result.replaced) : "");
  } catch (const TessarynError& error) {
    EXPECT_EQ(error.message(), CopilotTranscriptFiles::unsupportedTranscriptMessage);
    return "refused";
  }
}

const std::string start = R"({"kind":0,"v":{"requests":[1,2]}})"
                          "\n";

TEST(CopilotChangeLog, ReplaysSetExtendAndDelete) {
  struct Case {
    const char* name;
    std::string log;
    std::string session;
  };
  const std::vector<Case> cases = {
      {"initial state only", start, R"({"requests":[1,2]})"},
      {"set at the length appends", start + R"({"kind":1,"k":["requests",2],"v":3})", R"({"requests":[1,2,3]})"},
      {"set past the length pads with null", start + R"({"kind":1,"k":["requests",5],"v":6})",
       R"({"requests":[1,2,null,null,null,6]})"},
      {"set a new member", start + R"({"kind":1,"k":["title"],"v":"t"})", R"({"requests":[1,2],"title":"t"})"},
      {"set into a nested array",
       start +
           R"({"kind":1,"k":["requests",0],"v":{"a":[]}})"
           "\n" +
           R"({"kind":2,"k":["requests",0,"a"],"v":["x"]})",
       R"({"requests":[{"a":["x"]},2]})"},
      {"extend cuts to i first",
       R"({"kind":0,"v":{"r":[1,2,3]}})"
       "\n"
       R"({"kind":2,"k":["r"],"i":1,"v":[9]})",
       R"({"r":[1,9]})"},
      {"extend pads to i", start + R"({"kind":2,"k":["requests"],"i":4.0})", R"({"requests":[1,2,null,null]})"},
      {"extend creates a missing array", start + R"({"kind":2,"k":["more"],"v":[1]})",
       R"({"more":[1],"requests":[1,2]})"},
      {"delete an element keeps the length", start + R"({"kind":3,"k":["requests",0]})", R"({"requests":[null,2]})"},
      {"delete past the end changes nothing", start + R"({"kind":3,"k":["requests",7]})", R"({"requests":[1,2]})"},
      {"delete a member",
       start +
           R"({"kind":3,"k":["requests"]})"
           "\n" +
           R"({"kind":3,"k":["gone"]})",
       "{}"},
      {"replace the whole session", start + R"({"kind":1,"k":[],"v":{"new":true}})", R"({"new":true})"},
      {"empty lines are ignored", "\n\n" + start + "\n\n" + R"({"kind":1,"k":["x"],"v":1})" + "\n\n\n",
       R"({"requests":[1,2],"x":1})"},
      {"an unfinished last line is deferred",
       start +
           R"({"kind":1,"k":["x"],"v":1})"
           "\n" +
           R"({"kind":1,"k")",
       R"({"requests":[1,2],"x":1} deferred)"},
      {"repaired escapes are counted",
       start +
           R"({"kind":1,"k":["a"],"v":"\ud800"})"
           "\n" +
           R"({"kind":1,"k":["b"],"v":"\udc00 \udc01"})",
       R"({"a":"�","b":"� �","requests":[1,2]} replaced 3)"},
  };
  for (const Case& c : cases) EXPECT_EQ(replayed(c.log), c.session) << c.name;
}

TEST(CopilotChangeLog, RefusesEveryOtherFault) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"an unfinished only line leaves no session", R"({"kind":0,"v":{)"},
      {"an unparsable line that ends with a newline", start + "{\"kind\":1,\n"},
      {"a line that is not an object", start + "[1]"},
      {"a scalar line in the middle", start + "7\n" + R"({"kind":1,"k":["x"],"v":1})"},
      {"initial state after the first line", start + R"({"kind":0,"v":{}})"},
      {"initial state that is not an object", R"({"kind":0,"v":[]})"},
      {"a change before any session", R"({"kind":1,"k":["x"],"v":1})"},
      {"a kind out of range", start + R"({"kind":4,"k":["x"]})"},
      {"a kind that is not an integer", start + R"({"kind":"1","k":["x"],"v":1})"},
      {"a missing path", start + R"({"kind":1,"v":1})"},
      {"an empty path without an object", start + R"({"kind":1,"k":[],"v":3})"},
      {"an empty path for a delete", start + R"({"kind":3,"k":[]})"},
      {"a missing step", start + R"({"kind":1,"k":["nothing","x"],"v":1})"},
      {"a number as a member key", start + R"({"kind":1,"k":[0],"v":1})"},
      {"text as an index", start + R"({"kind":1,"k":["requests","0"],"v":1})"},
      {"a boolean index", start + R"({"kind":1,"k":["requests",true],"v":1})"},
      {"a fractional index", start + R"({"kind":1,"k":["requests",1.5],"v":1})"},
      {"a negative index", start + R"({"kind":1,"k":["requests",-1],"v":1})"},
      {"an index of a million", start + R"({"kind":1,"k":["requests",1000000],"v":1})"},
      {"a set without a value", start + R"({"kind":1,"k":["x"]})"},
      {"an extension of a member that is not an array", start + R"({"kind":2,"k":["requests",0],"v":[1]})"},
      {"an extension by something other than an array", start + R"({"kind":2,"k":["requests"],"v":1})"},
      {"a step into a scalar", start + R"({"kind":1,"k":["requests",0,"x"],"v":1})"},
  };
  for (const auto& [name, log] : cases) EXPECT_EQ(replayed(log), "refused") << name;
}

std::string pathOfKeys(std::size_t count) {
  std::string path = "[\"requests\"";
  for (std::size_t index = 1; index < count; ++index) path += ",0";
  return path + "]";
}

TEST(CopilotChangeLog, HoldsItsLimits) {
  // 64 keys reach in; 65 do not. The arrays nest deep enough for 63 indexes.
  std::string nested = "0";
  for (int level = 0; level < 64; ++level) nested = "[" + std::move(nested) + "]";
  const std::string deep = R"({"kind":0,"v":{"requests":)" + nested + "}}\n";
  EXPECT_NE(replayed(deep + R"({"kind":1,"k":)" + pathOfKeys(64) + R"(,"v":1})"), "refused");
  EXPECT_EQ(replayed(deep + R"({"kind":1,"k":)" + pathOfKeys(65) + R"(,"v":1})"), "refused");

  // An index of 999,999 is allowed, and so are a million elements in all.
  EXPECT_NE(replayed(start + R"({"kind":1,"k":["requests",999999],"v":1})"), "refused");
  const std::string fill = start + R"({"kind":2,"k":["requests"],"i":999999,"v":[1]})";
  EXPECT_NE(replayed(fill), "refused");
  EXPECT_EQ(replayed(start + R"({"kind":2,"k":["requests"],"i":999999,"v":[1,2]})"), "refused");

  // Padding adds up over the file: a million skipped elements in all pass, one more does not.
  const std::string halfMillion = R"({"kind":1,"k":["a",500000],"v":1})"
                                  "\n"
                                  R"({"kind":1,"k":["b",499999],"v":1})"
                                  "\n";
  const std::string arrays = R"({"kind":0,"v":{"a":[],"b":[],"c":[]}})"
                             "\n";
  EXPECT_NE(replayed(arrays + halfMillion), "refused");
  EXPECT_NE(replayed(arrays + halfMillion + R"({"kind":1,"k":["c",1],"v":1})"), "refused");
  EXPECT_EQ(replayed(arrays + halfMillion + R"({"kind":1,"k":["c",2],"v":1})"), "refused");
  EXPECT_EQ(replayed(arrays + halfMillion + R"({"kind":2,"k":["c"],"i":2})"), "refused");
  EXPECT_NE(replayed(arrays + halfMillion + R"({"kind":1,"k":["c",0],"v":1})"), "refused");  // an append
}

}  // namespace
}  // namespace tessaryn
