#include "tessaryn/library/agents/mcp_tool_catalogue.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tessaryn/foundation/json/coding.hpp"
#include "tessaryn/library/agents/local_search_mcp.hpp"

namespace tessaryn {
namespace {

std::map<std::string, json::Value> allTools() {
  std::map<std::string, json::Value> tools;
  for (auto& tool : LocalSearchMCP::transcriptTools()) tools.emplace(tool.at("name").asString(), tool);
  for (auto& tool : LocalSearchMCP::activityTools()) tools.emplace(tool.at("name").asString(), tool);
  return tools;
}

std::set<std::string> keysOf(const json::Value& object) {
  std::set<std::string> keys;
  for (const auto& [key, value] : object.asObject()) keys.insert(key);
  return keys;
}

const json::Value& property(const json::Value& tool, std::string_view name) {
  return tool.at("inputSchema").at("properties").at(name);
}

TEST(McpToolCatalogue, ListsFiveTranscriptToolsThenNineActivityToolsInOrder) {
  std::vector<std::string> names;
  for (auto& tool : LocalSearchMCP::transcriptTools()) names.push_back(tool.at("name").asString());
  for (auto& tool : LocalSearchMCP::activityTools()) names.push_back(tool.at("name").asString());
  EXPECT_EQ(names,
            (std::vector<std::string>{"transcripts_search", "transcripts_get_passage", "transcripts_get_transcript",
                                      "transcripts_get_context", "transcripts_status", "activity_words_search",
                                      "activity_words_get", "activity_recall", "activity_get_diary", "activity_search",
                                      "activity_get_period", "activity_get_day", "activity_status", "library_search"}));
}

TEST(McpToolCatalogue, EveryToolHasTheSameShapeAndItsDescription) {
  // Lengths of the descriptions agents are shown: a slip in any of them changes its length.
  const std::map<std::string, std::size_t> descriptionLengths = {
      {"transcripts_search", 311},     {"transcripts_get_passage", 102}, {"transcripts_get_transcript", 108},
      {"transcripts_get_context", 72}, {"transcripts_status", 67},       {"activity_words_search", 450},
      {"activity_words_get", 323},     {"activity_recall", 349},         {"activity_get_diary", 728},
      {"activity_search", 321},        {"activity_get_period", 407},     {"activity_get_day", 615},
      {"activity_status", 161},        {"library_search", 296}};
  const std::map<std::string, std::size_t> propertyCounts = {
      {"transcripts_search", 8},      {"transcripts_get_passage", 1}, {"transcripts_get_transcript", 5},
      {"transcripts_get_context", 3}, {"transcripts_status", 0},      {"activity_words_search", 8},
      {"activity_words_get", 3},      {"activity_recall", 6},         {"activity_get_diary", 10},
      {"activity_search", 8},         {"activity_get_period", 7},     {"activity_get_day", 10},
      {"activity_status", 0},         {"library_search", 12}};
  const auto tools = allTools();
  ASSERT_EQ(tools.size(), 14U);
  for (const auto& [name, tool] : tools) {
    EXPECT_EQ(keysOf(tool), (std::set<std::string>{"annotations", "description", "inputSchema", "name"})) << name;
    const json::Value& schema = tool.at("inputSchema");
    EXPECT_EQ(keysOf(schema), (std::set<std::string>{"additionalProperties", "properties", "required", "type"}));
    EXPECT_EQ(schema.at("type"), json::Value("object"));
    EXPECT_EQ(schema.at("additionalProperties"), json::Value(false));
    EXPECT_EQ(json::encode(tool.at("annotations")),
              R"({"destructiveHint":false,"openWorldHint":false,"readOnlyHint":true})");
    EXPECT_EQ(tool.at("description").asString().size(), descriptionLengths.at(name)) << name;
    EXPECT_EQ(schema.at("properties").asObject().size(), propertyCounts.at(name)) << name;
    for (const json::Value& required : schema.at("required").asArray()) {
      EXPECT_TRUE(schema.at("properties").find(required.asString())) << name;
    }
  }
  EXPECT_EQ(json::encode(tools.at("transcripts_status").at("inputSchema")),
            R"({"additionalProperties":false,"properties":{},"required":[],"type":"object"})");
  EXPECT_EQ(tools.at("activity_status").at("inputSchema"), tools.at("transcripts_status").at("inputSchema"));
}

TEST(McpToolCatalogue, WritesOneToolExactly) {
  EXPECT_EQ(json::encode(allTools().at("transcripts_get_passage")),
            R"({"annotations":{"destructiveHint":false,"openWorldHint":false,"readOnlyHint":true},)"
            R"("description":"Read one exact revision-checked passage from a search result. Returns source )"
            R"(location and an app link.","inputSchema":{"additionalProperties":false,"properties":{"passageID":)"
            R"({"type":"string"}},"required":["passageID"],"type":"object"},"name":"transcripts_get_passage"})");
}

TEST(McpToolCatalogue, PropertySchemasFollowTheirNotation) {
  const auto tools = allTools();
  const auto schemaOf = [&](std::string_view tool, std::string_view name) {
    return json::encode(property(tools.at(std::string(tool)), name));
  };
  EXPECT_EQ(schemaOf("transcripts_search", "includeTools"), R"({"type":"boolean"})");
  EXPECT_EQ(schemaOf("transcripts_search", "scope"), R"({"enum":["all","meetings","chats"],"type":"string"})");
  EXPECT_EQ(schemaOf("transcripts_get_transcript", "fromMessage"), R"({"minimum":0,"type":"integer"})");
  EXPECT_EQ(schemaOf("transcripts_get_transcript", "maximumCharacters"),
            R"({"maximum":60000,"minimum":1,"type":"integer"})");
  EXPECT_EQ(schemaOf("activity_get_diary", "factIDs"), R"({"items":{"type":"string"},"maxItems":64,"type":"array"})");
  EXPECT_EQ(schemaOf("activity_get_day", "query"),
            R"({"description":"Search retained facts within this day. All literal terms must match, with quotes )"
            R"(for phrases. Omit view and factIDs.","maxLength":160,"minLength":1,"type":"string"})");
  EXPECT_EQ(schemaOf("activity_search", "diaryLevel"), R"({"enum":["10min"],"type":"string"})");
  EXPECT_EQ(schemaOf("activity_recall", "level"), R"({"enum":["day","10min"],"type":"string"})");

  const auto views = [&](std::string_view tool) { return property(tools.at(std::string(tool)), "view").at("enum"); };
  EXPECT_EQ(json::encode(views("activity_get_period")), R"(["index","facts","sources","timeline"])");
  EXPECT_EQ(json::encode(views("activity_get_day")),
            R"(["index","memory","facts","sources","children","timeline","episodes"])");
  EXPECT_EQ(views("activity_get_diary"), views("activity_get_day"));
  for (const char* absent : {"query", "sectionID", "factIDs"}) {
    EXPECT_FALSE(tools.at("activity_get_period").at("inputSchema").at("properties").find(absent)) << absent;
  }
  // "library_search" carries every property of "activity_search" unchanged.
  for (const auto& [name, schema] : tools.at("activity_search").at("inputSchema").at("properties").asObject()) {
    EXPECT_EQ(property(tools.at("library_search"), name), schema) << name;
  }
}

TEST(McpToolCatalogue, LimitBoundsDifferByTool) {
  const std::map<std::string, std::pair<int, int>> limits = {{"transcripts_search", {1, 100}},
                                                             {"transcripts_get_context", {1, 100}},
                                                             {"transcripts_get_transcript", {1, 50}},
                                                             {"activity_words_search", {1, 50}},
                                                             {"activity_search", {1, 50}},
                                                             {"library_search", {1, 50}},
                                                             {"activity_recall", {1, 24}},
                                                             {"activity_get_diary", {1, 20}},
                                                             {"activity_get_period", {1, 20}},
                                                             {"activity_get_day", {1, 20}}};
  const auto tools = allTools();
  for (const auto& [name, bounds] : limits) {
    const json::Value& limit = property(tools.at(name), "limit");
    EXPECT_EQ(limit.at("minimum").asInt64(), bounds.first) << name;
    EXPECT_EQ(limit.at("maximum").asInt64(), bounds.second) << name;
  }
}

TEST(McpToolCatalogue, MapsToolNamesToOperations) {
  EXPECT_EQ(LocalSearchMCP::transcriptOperations().size(), 5U);
  EXPECT_EQ(LocalSearchMCP::activityOperations().size(), 9U);
  EXPECT_EQ(LocalSearchMCP::transcriptOperations().at("transcripts_get_context"), "get_context");
  EXPECT_EQ(LocalSearchMCP::transcriptOperations().at("transcripts_search"), "search");
  for (const auto& [name, operation] : LocalSearchMCP::activityOperations()) EXPECT_EQ(name, operation);
  EXPECT_FALSE(LocalSearchMCP::transcriptOperations().contains("search"));
  EXPECT_FALSE(LocalSearchMCP::activityOperations().contains("search"));

  EXPECT_EQ(McpToolCatalogue::find("activity_get_day", true)->operation, "activity_get_day");
  EXPECT_EQ(McpToolCatalogue::find("activity_get_day", false), nullptr);
  EXPECT_EQ(McpToolCatalogue::find("transcripts_status", false)->operation, "status");
  EXPECT_EQ(McpToolCatalogue::find("search", true), nullptr);
}

}  // namespace
}  // namespace tessaryn
