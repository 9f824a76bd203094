#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/json/value.hpp"

/// The readers of GitHub Copilot histories: discovery of the history files, VS Code chat session
/// documents and their change logs, and Copilot CLI event logs. A namespace of functions without state.
namespace tessaryn::CopilotTranscriptFiles {

/// The refusal of every structurally damaged Copilot file, which is never read in part.
inline constexpr std::string_view unsupportedTranscriptMessage =
    "Unsupported or invalid Copilot transcript. The source was kept; export the chat as JSON or retry after it "
    "finishes writing.";
TessarynError unsupportedTranscript();

/// The role of the messages that speak of the import itself.
inline constexpr std::string_view importNoticeRole = "Import notice";

/// The notice that `count` lone surrogate escapes were replaced: the count, then " invalid Unicode
/// escape(s) were replaced for display. The original source revision retains the exact input bytes."
std::string replacedEscapesNotice(std::size_t count);

/// A JSON document, and how many lone surrogate escapes were replaced to make it parse.
struct RepairedJSON {
  json::Value value;
  std::size_t replaced = 0;
};

/// Parses an object or array; when that fails, replaces the lone surrogate escapes and parses again.
/// Throws the JSON reader's error: the first one when nothing could be replaced, else the second.
RepairedJSON readJSONRepairing(std::string_view bytes);

/// One line of a JSON-lines file parsed as an object or array, with one repair of its lone
/// surrogate escapes when it does not parse as it is; nothing when it still does not parse.
std::optional<RepairedJSON> readJSONLine(std::string_view line);

/// The pieces of a JSON-lines file between its line feeds, empty pieces left out.
std::vector<std::string_view> nonEmptyLines(std::string_view bytes);

/// The text of a loose value: a string itself; an object's "value" or else "text" when it is a
/// string; an array's element texts that are not empty, joined by a blank line; otherwise empty.
std::string plainText(const json::Value* value);

/// A number as milliseconds since 1970, or ISO 8601 text with or without fractional seconds. Nothing
/// for anything else, and for a time that is not finite or falls outside the years 1 to 9999.
std::optional<Date> date(const json::Value* value);

/// The value as compact JSON with sorted keys and "/" escaped, or "[Record retained in original
/// source]" when it cannot be written.
std::string recordText(const json::Value& record);

}  // namespace tessaryn::CopilotTranscriptFiles
