#include "tessaryn/library/chats/readers/copilot_json_values.hpp"

#include <algorithm>

#include "tessaryn/foundation/json/activity_wire.hpp"
#include "tessaryn/foundation/json/coding_error.hpp"
#include "tessaryn/library/model/unicode_escape_repair.hpp"

namespace tessaryn::CopilotTranscriptFiles {
namespace {

using json::Value;

constexpr std::string_view retainedRecord = "[Record retained in original source]";
constexpr std::string_view elementSeparator = "\n\n";
constexpr double millisecondsPerSecond = 1000;

/// Histories can be far larger than a peer's reply; their own size is what bounds them.
json::Limits limitsFor(std::string_view bytes) {
  json::Limits limits;
  limits.maximumBytes = std::max(limits.maximumBytes, bytes.size());
  return limits;
}

/// A document whose top level is an object or an array, as history files are.
Value parseContainer(std::string_view bytes) {
  Value value = json::parse(bytes, limitsFor(bytes));
  if (!value.isObject() && !value.isArray()) {
    throw json::DecodingError("The JSON text is neither an object nor an array.");
  }
  return value;
}

}  // namespace

std::string replacedEscapesNotice(std::size_t count) {
  return std::to_string(count) +
         " invalid Unicode escape(s) were replaced for display. The original source revision retains the exact "
         "input bytes.";
}

TessarynError unsupportedTranscript() {
  return TessarynError::configuration(std::string(unsupportedTranscriptMessage));
}

RepairedJSON readJSONRepairing(std::string_view bytes) {
  try {
    return {parseContainer(bytes), 0};
  } catch (const json::DecodingError&) {
    const UnicodeEscapeRepair repair = replacingInvalidUnicodeEscapes(bytes);
    if (repair.replacements == 0) throw;
    return {parseContainer(repair.bytes), repair.replacements};
  }
}

std::optional<RepairedJSON> readJSONLine(std::string_view line) {
  try {
    return readJSONRepairing(line);
  } catch (const json::DecodingError&) {
    return std::nullopt;
  }
}

std::vector<std::string_view> nonEmptyLines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = std::min(bytes.find('\n', start), bytes.size());
    if (end > start) lines.push_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::string plainText(const json::Value* value) {
  if (!value) return {};
  if (value->isString()) return value->asString();
  if (value->isObject()) {
    for (const std::string_view key : {"value", "text"}) {
      if (const Value* member = value->find(key); member && member->isString()) return member->asString();
    }
    return {};
  }
  if (!value->isArray()) return {};
  std::string joined;
  for (const Value& element : value->asArray()) {
    const std::string text = plainText(&element);
    if (text.empty()) continue;
    if (!joined.empty()) joined += elementSeparator;
    joined += text;
  }
  return joined;
}

std::optional<Date> date(const json::Value* value) {
  if (!value) return std::nullopt;
  if (value->isNumber()) return dateFromOutsideSeconds(value->asDouble() / millisecondsPerSecond);
  if (value->isString()) return parseISO8601(value->asString());
  return std::nullopt;
}

std::string recordText(const json::Value& record) {
  try {
    return ActivityWire::encode(record);
  } catch (const json::EncodingError&) {
    return std::string(retainedRecord);
  }
}

}  // namespace tessaryn::CopilotTranscriptFiles
