#include "tessaryn/library/agents/mcp_tool_arguments.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "tessaryn/foundation/core/checked_number.hpp"
#include "tessaryn/foundation/core/uuid.hpp"
#include "tessaryn/foundation/text/utf8.hpp"
#include "tessaryn/library/agents/passage_id.hpp"

namespace tessaryn {
namespace {

using Form = McpArgument::Form;
using Identifier = McpArgument::Identifier;

[[noreturn]] void refuse(const std::string& sentence) { throw InvalidToolArguments(sentence); }

// Integers only: an unsigned value lies above every bound, and a real one counts when it is whole.
std::optional<std::int64_t> wholeNumber(const json::Value& value) {
  switch (value.kind()) {
    case json::Value::Kind::integer:
      return value.asInt64();
    case json::Value::Kind::real:
      return exactInteger<std::int64_t>(value.asDouble());
    default:
      return std::nullopt;
  }
}

json::Value checkedInteger(const McpArgument& argument, const json::Value& value) {
  const std::optional<std::int64_t> number = wholeNumber(value);
  const bool inRange = number && *number >= argument.minimum && (!argument.maximum || *number <= *argument.maximum);
  if (inRange) return *number;
  if (argument.maximum) {
    refuse(fmt::format("The argument {} must be an integer from {} to {}.", argument.name, argument.minimum,
                       *argument.maximum));
  }
  refuse(fmt::format("The argument {} must be an integer of at least {}.", argument.name, argument.minimum));
}

void requireText(const McpArgument& argument, const json::Value& value) {
  if (!value.isString()) refuse(fmt::format("The argument {} must be a text.", argument.name));
}

void requireIdentifier(const McpArgument& argument, const std::string& text) {
  switch (argument.identifier) {
    case Identifier::any:
      return;
    case Identifier::uuid:
      if (!Uuid::parse(text))
        refuse(fmt::format("The argument {} must be a UUID from a search result.", argument.name));
      return;
    case Identifier::passage:
      if (!isValidPassageID(text)) {
        refuse(fmt::format("The argument {} must be a passage ID from a search result.", argument.name));
      }
      return;
  }
}

void requireChoice(const McpArgument& argument, const json::Value& value) {
  if (value.isString() && std::ranges::find(argument.choices, value.asString()) != argument.choices.end()) return;
  refuse(fmt::format("The argument {} must be one of: {}.", argument.name, fmt::join(argument.choices, ", ")));
}

void requireTextList(const McpArgument& argument, const json::Value& value) {
  const bool fits = value.isArray() && value.asArray().size() <= McpToolCatalogue::maximumListItems &&
                    std::ranges::all_of(value.asArray(), &json::Value::isString);
  if (!fits) {
    refuse(fmt::format("The argument {} must be a list of at most {} texts.", argument.name,
                       McpToolCatalogue::maximumListItems));
  }
}

void requireDayQuery(const McpArgument& argument, const json::Value& value) {
  // Lengths count characters as JSON Schema does: code points.
  const std::size_t length = value.isString() ? codePointCount(value.asString()) : 0;
  if (length >= McpToolCatalogue::minimumDayQueryCharacters && length <= McpToolCatalogue::maximumDayQueryCharacters) {
    return;
  }
  refuse(fmt::format("The argument {} must be a text of {} to {} characters.", argument.name,
                     McpToolCatalogue::minimumDayQueryCharacters, McpToolCatalogue::maximumDayQueryCharacters));
}

json::Value checkedValue(const McpArgument& argument, const json::Value& value) {
  switch (argument.form) {
    case Form::text:
      requireText(argument, value);
      requireIdentifier(argument, value.asString());
      return value;
    case Form::boolean:
      if (!value.isBool()) refuse(fmt::format("The argument {} must be true or false.", argument.name));
      return value;
    case Form::integer:
      return checkedInteger(argument, value);
    case Form::choice:
      requireChoice(argument, value);
      return value;
    case Form::textList:
      requireTextList(argument, value);
      return value;
    case Form::dayQuery:
      requireDayQuery(argument, value);
      return value;
  }
  return value;
}

}  // namespace

json::Value::Object checkedToolArguments(const McpTool& tool, const json::Value::Object& arguments) {
  json::Value::Object checked;
  for (const auto& [name, value] : arguments) {
    const McpArgument* argument = tool.argument(name);
    if (!argument) refuse(fmt::format("The tool {} has no argument {}.", tool.name, name));
    checked.emplace(name, checkedValue(*argument, value));
  }
  for (const std::string_view name : tool.required) {
    if (!checked.contains(name)) refuse(fmt::format("The tool {} needs the argument {}.", tool.name, name));
  }
  return checked;
}

}  // namespace tessaryn
