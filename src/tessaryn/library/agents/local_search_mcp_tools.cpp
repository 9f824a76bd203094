// Belongs to local_search_mcp.hpp: the tool catalogue in the JSON form that "tools/list" answers.

#include "tessaryn/library/agents/local_search_mcp.hpp"
#include "tessaryn/library/agents/mcp_tool_catalogue.hpp"

namespace tessaryn {
namespace {

json::Value typed(std::string_view type) { return json::Value::Object{{"type", type}}; }

// The JSON Schema that agents are shown for one argument.
json::Value propertySchema(const McpArgument& argument) {
  using Form = McpArgument::Form;
  switch (argument.form) {
    case Form::text:
      return typed("string");
    case Form::boolean:
      return typed("boolean");
    case Form::integer: {
      json::Value schema = typed("integer");
      schema["minimum"] = argument.minimum;
      if (argument.maximum) schema["maximum"] = *argument.maximum;
      return schema;
    }
    case Form::choice: {
      json::Value schema = typed("string");
      schema["enum"] = json::Value::Array(argument.choices.begin(), argument.choices.end());
      return schema;
    }
    case Form::textList: {
      json::Value schema = typed("array");
      schema["items"] = typed("string");
      schema["maxItems"] = McpToolCatalogue::maximumListItems;
      return schema;
    }
    case Form::dayQuery: {
      json::Value schema = typed("string");
      schema["minLength"] = McpToolCatalogue::minimumDayQueryCharacters;
      schema["maxLength"] = McpToolCatalogue::maximumDayQueryCharacters;
      schema["description"] = McpToolCatalogue::dayQueryDescription;
      return schema;
    }
  }
  return typed("string");
}

json::Value definitionOf(const McpTool& tool) {
  json::Value::Object properties;
  for (const McpArgument& argument : tool.arguments) properties.emplace(argument.name, propertySchema(argument));
  return LocalSearchMCP::toolDefinition(tool.name, tool.description, std::move(properties), tool.required);
}

json::Value::Array definitionsOf(const std::vector<McpTool>& tools) {
  json::Value::Array definitions;
  definitions.reserve(tools.size());
  for (const McpTool& tool : tools) definitions.push_back(definitionOf(tool));
  return definitions;
}

LocalSearchMCP::OperationTable operationsOf(const std::vector<McpTool>& tools) {
  LocalSearchMCP::OperationTable operations;
  for (const McpTool& tool : tools) operations.emplace(tool.name, tool.operation);
  return operations;
}

}  // namespace

json::Value LocalSearchMCP::toolDefinition(std::string_view name, std::string_view description,
                                           json::Value::Object properties,
                                           const std::vector<std::string_view>& required) {
  return json::Value::Object{
      {"name", name},
      {"description", description},
      {"inputSchema", json::Value::Object{{"type", "object"},
                                          {"properties", std::move(properties)},
                                          {"required", json::Value::Array(required.begin(), required.end())},
                                          {"additionalProperties", false}}},
      {"annotations",
       json::Value::Object{{"readOnlyHint", true}, {"destructiveHint", false}, {"openWorldHint", false}}},
  };
}

json::Value::Array LocalSearchMCP::transcriptTools() { return definitionsOf(McpToolCatalogue::transcriptTools()); }

json::Value::Array LocalSearchMCP::activityTools() { return definitionsOf(McpToolCatalogue::activityTools()); }

const LocalSearchMCP::OperationTable& LocalSearchMCP::transcriptOperations() {
  static const OperationTable operations = operationsOf(McpToolCatalogue::transcriptTools());
  return operations;
}

const LocalSearchMCP::OperationTable& LocalSearchMCP::activityOperations() {
  static const OperationTable operations = operationsOf(McpToolCatalogue::activityTools());
  return operations;
}

}  // namespace tessaryn
