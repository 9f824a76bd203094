#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "tessaryn/foundation/json/value.hpp"

// The replay of a VS Code chat session change log: a JSON-lines file whose first record holds the
// session object (kind 0) and whose later records set (1), extend (2) or delete (3) values inside it
// along a path "k" of member names and array indexes. Every fault refuses the whole file with the
// unsupported-transcript error; only an unfinished last line, still being written, is left out.
namespace tessaryn::CopilotTranscriptFiles {

/// The most keys a change path may have.
inline constexpr std::size_t changePathLimit = 64;
/// Array indexes and array lengths stay below this.
inline constexpr std::size_t changeIndexLimit = 1'000'000;
/// The most null elements that indexes past the end may add to arrays over one whole file; each
/// record may add almost a million, so a small file could otherwise claim gigabytes.
inline constexpr std::size_t changePaddingLimit = 1'000'000;

/// The session being rebuilt, and what the replay has spent on padding so far.
struct ChangeLogState {
  std::optional<json::Value> session;
  std::size_t paddedElements = 0;
};

/// What a replay found.
struct ChangeLogReplay {
  bool deferred = false;     ///< An unfinished last record was left out.
  std::size_t replaced = 0;  ///< Lone surrogate escapes replaced over all records.
};

/// The session a change log builds.
struct ChangeLogSession {
  json::Value session;
  bool deferred = false;
  std::size_t replaced = 0;
};

/// Replays the whole file; throws the unsupported-transcript error when it leaves no session.
ChangeLogSession readChangeLog(std::string_view bytes);

/// Applies every record of the file to `state`, in order. Empty lines are ignored and not counted.
ChangeLogReplay replayChangeLog(std::string_view bytes, ChangeLogState& state);

/// Applies one record; `line` counts the non-empty lines from 0.
void applyChangeRecord(std::size_t line, json::Value record, ChangeLogState& state);

/// The member or element of `container` that `key` names, or nothing when there is none; throws
/// when the container cannot take such a key.
json::Value* childValue(json::Value& container, const json::Value& key);

/// Stores `value` under `key`, padding an array with nulls up to an index past its end.
void setChildValue(json::Value& container, const json::Value& key, json::Value value, ChangeLogState& state);

/// `key` as an array index: a number, not a boolean, without a fraction, from 0 below 1,000,000.
std::size_t changeIndex(const json::Value& key);

}  // namespace tessaryn::CopilotTranscriptFiles
