#include "tessaryn/library/chats/readers/copilot_change_log.hpp"

#include <cmath>
#include <utility>

#include "tessaryn/library/chats/readers/copilot_json_values.hpp"

namespace tessaryn::CopilotTranscriptFiles {
namespace {

using json::Value;

enum class ChangeKind : std::int64_t { initial = 0, set = 1, extend = 2, remove = 3 };

[[noreturn]] void refuse() { throw unsupportedTranscript(); }

/// The member `key` of a record, to be moved into the session; nothing when it is missing.
Value* memberOf(Value& record, std::string_view key) {
  const auto member = record.asObject().find(key);
  return member == record.asObject().end() ? nullptr : &member->second;
}

ChangeKind kindOf(const Value& record) {
  const Value* kind = record.find("kind");
  if (!kind || kind->kind() != Value::Kind::integer) refuse();
  const std::int64_t number = kind->asInt64();
  if (number < 0 || number > 3) refuse();
  return static_cast<ChangeKind>(number);
}

/// Counts `count` more nulls of padding against the limit of the whole file.
void spendPadding(ChangeLogState& state, std::size_t count) {
  if (count > changePaddingLimit - state.paddedElements) refuse();
  state.paddedElements += count;
}

/// Cuts or pads the array to `length` elements.
void resizeArray(Value::Array& array, std::size_t length, ChangeLogState& state) {
  if (length > array.size()) spendPadding(state, length - array.size());
  array.resize(length);
}

void applyInitial(std::size_t line, Value record, ChangeLogState& state) {
  Value* value = memberOf(record, "v");
  if (line != 0 || !value || !value->isObject()) refuse();
  state.session = std::move(*value);
}

/// The container that holds the last key of the path, reached through every key before it.
Value& parentOf(Value& session, const Value::Array& path) {
  Value* current = &session;
  for (std::size_t index = 0; index + 1 < path.size(); ++index) {
    current = childValue(*current, path[index]);
    if (!current) refuse();
  }
  return *current;
}

void applyExtension(Value& parent, const Value& target, Value* items, Value* length, ChangeLogState& state) {
  Value* array = childValue(parent, target);
  if (array && !array->isArray()) refuse();
  if (!array) {
    setChildValue(parent, target, Value::Array{}, state);
    array = childValue(parent, target);
  }
  Value::Array& elements = array->asArray();
  if (length) resizeArray(elements, changeIndex(*length), state);
  if (!items) return;
  if (!items->isArray() || items->asArray().size() > changeIndexLimit - elements.size()) refuse();
  for (Value& item : items->asArray()) elements.push_back(std::move(item));
}

void applyRemoval(Value& parent, const Value& target) {
  if (parent.isObject() && target.isString()) {
    parent.asObject().erase(target.asString());
    return;
  }
  if (!parent.isArray()) refuse();
  const std::size_t index = changeIndex(target);
  if (index < parent.asArray().size()) parent.asArray()[index] = Value();
}

void applyChange(ChangeKind kind, Value record, ChangeLogState& state) {
  if (!state.session) refuse();
  const Value* pathValue = record.find("k");
  if (!pathValue || !pathValue->isArray() || pathValue->asArray().size() > changePathLimit) refuse();
  const Value::Array& path = pathValue->asArray();
  Value* value = memberOf(record, "v");

  if (path.empty()) {
    // Only a whole new session may stand at the empty path.
    if (kind != ChangeKind::set || !value || !value->isObject()) refuse();
    state.session = std::move(*value);
    return;
  }
  Value& parent = parentOf(*state.session, path);
  const Value& target = path.back();
  switch (kind) {
    case ChangeKind::set:
      if (!value) refuse();
      setChildValue(parent, target, std::move(*value), state);
      return;
    case ChangeKind::extend:
      applyExtension(parent, target, value, memberOf(record, "i"), state);
      return;
    case ChangeKind::remove:
      applyRemoval(parent, target);
      return;
    case ChangeKind::initial:
      break;
  }
  refuse();
}

}  // namespace

ChangeLogSession readChangeLog(std::string_view bytes) {
  ChangeLogState state;
  const ChangeLogReplay replay = replayChangeLog(bytes, state);
  if (!state.session) refuse();
  return {std::move(*state.session), replay.deferred, replay.replaced};
}

ChangeLogReplay replayChangeLog(std::string_view bytes, ChangeLogState& state) {
  const auto lines = nonEmptyLines(bytes);
  ChangeLogReplay replay;
  for (std::size_t line = 0; line < lines.size(); ++line) {
    auto record = readJSONLine(lines[line]);
    if (!record) {
      // The editor may still be writing the last record; it is read again when the file changes.
      if (line + 1 == lines.size() && !bytes.ends_with('\n')) {
        replay.deferred = true;
        return replay;
      }
      refuse();
    }
    if (!record->value.isObject()) refuse();
    replay.replaced += record->replaced;
    applyChangeRecord(line, std::move(record->value), state);
  }
  return replay;
}

void applyChangeRecord(std::size_t line, json::Value record, ChangeLogState& state) {
  const ChangeKind kind = kindOf(record);
  if (kind == ChangeKind::initial) {
    applyInitial(line, std::move(record), state);
  } else {
    applyChange(kind, std::move(record), state);
  }
}

json::Value* childValue(json::Value& container, const json::Value& key) {
  if (container.isObject() && key.isString()) {
    const auto member = container.asObject().find(key.asString());
    return member == container.asObject().end() ? nullptr : &member->second;
  }
  if (!container.isArray()) refuse();
  const std::size_t index = changeIndex(key);
  return index < container.asArray().size() ? &container.asArray()[index] : nullptr;
}

void setChildValue(json::Value& container, const json::Value& key, json::Value value, ChangeLogState& state) {
  if (container.isObject() && key.isString()) {
    container.asObject().insert_or_assign(key.asString(), std::move(value));
    return;
  }
  if (!container.isArray()) refuse();
  const std::size_t index = changeIndex(key);
  Value::Array& array = container.asArray();
  // An index equal to the length appends; only the elements skipped over are padding.
  if (index > array.size()) spendPadding(state, index - array.size());
  if (index >= array.size()) array.resize(index + 1);
  array[index] = std::move(value);
}

std::size_t changeIndex(const json::Value& key) {
  switch (key.kind()) {
    case Value::Kind::integer: {
      const std::int64_t index = key.asInt64();
      if (index < 0 || static_cast<std::uint64_t>(index) >= changeIndexLimit) refuse();
      return static_cast<std::size_t>(index);
    }
    case Value::Kind::real: {
      const double index = key.asDouble();
      if (!(index >= 0 && index < static_cast<double>(changeIndexLimit)) || index != std::floor(index)) refuse();
      return static_cast<std::size_t>(index);
    }
    default:
      refuse();
  }
}

}  // namespace tessaryn::CopilotTranscriptFiles
