#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tessaryn {

/// One argument that a tool of the MCP server accepts. `form` is what agents are shown as its JSON
/// Schema; `identifier` is what a text must name on top of that, which the schema does not show but
/// `checkedToolArguments` checks.
struct McpArgument {
  enum class Form : std::uint8_t {
    text,      ///< {"type": "string"}
    boolean,   ///< {"type": "boolean"}
    integer,   ///< {"type": "integer", "minimum": minimum} and "maximum" when `maximum` is set
    choice,    ///< {"type": "string", "enum": choices}
    textList,  ///< {"type": "array", "items": {"type": "string"}, "maxItems": 64}
    dayQuery,  ///< a text of 1 to 160 characters, with a description of its own
  };
  enum class Identifier : std::uint8_t {
    any,      ///< any text
    uuid,     ///< 8-4-4-4-12 hexadecimal digits, either case
    passage,  ///< a passage ID as search results give them (`isValidPassageID`)
  };

  std::string_view name;
  Form form = Form::text;
  std::int64_t minimum = 0;
  std::optional<std::int64_t> maximum{};
  std::vector<std::string_view> choices{};
  Identifier identifier = Identifier::any;
};

/// One read-only tool: the name agents call, the operation handed to the tool handler, the text that
/// tells agents how to use it, and its arguments.
struct McpTool {
  std::string_view name;
  std::string_view operation;
  std::string_view description;
  std::vector<McpArgument> arguments;
  std::vector<std::string_view> required;

  /// The argument called `name`, or nothing.
  const McpArgument* argument(std::string_view name) const;
};

/// The fixed catalogue of the MCP server: five transcript tools, always offered, and nine activity
/// tools, offered only with activity access. The descriptions steer agents towards bounded, cited
/// retrieval and are part of the product; change them only on purpose.
namespace McpToolCatalogue {

inline constexpr std::size_t maximumListItems = 64;
inline constexpr std::size_t minimumDayQueryCharacters = 1;
inline constexpr std::size_t maximumDayQueryCharacters = 160;
inline constexpr std::string_view dayQueryDescription =
    "Search retained facts within this day. All literal terms must match, with quotes for phrases. Omit view and "
    "factIDs.";

/// In list order; built once.
const std::vector<McpTool>& transcriptTools();
const std::vector<McpTool>& activityTools();

/// The tool called `name` (exact text): a transcript tool, else, with `includeActivity`, an activity
/// tool; nothing otherwise.
const McpTool* find(std::string_view name, bool includeActivity);

}  // namespace McpToolCatalogue
}  // namespace tessaryn
