#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tessaryn/foundation/core/clock.hpp"
#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/library/chats/subtitles/parsed_cue.hpp"
#include "tessaryn/library/model/segment.hpp"
#include "tessaryn/library/model/transcript.hpp"

namespace tessaryn {

/// Turns the cues of a subtitle file into one imported transcript: cues in time order, short
/// neighbouring pieces of one speaker joined into passages. Nothing is stored; the caller saves the
/// transcript like any other.
namespace TranscriptDocumentImporter {

/// The longest silence, in seconds, between two pieces that are joined into one passage.
inline constexpr double defaultMaxGap = 1.0;
/// The longest passage, in seconds, that joining may make.
inline constexpr double defaultMaxDuration = 30.0;

struct Options {
  /// The transcript's title, used even when empty; absent: the file's name without its extension.
  std::optional<std::string> title;
  /// When the recording started; absent: the file's modification date, else the current time.
  std::optional<Date> startedAt;
  std::optional<std::string> source;  ///< Kept as the transcript's `source`.
};

/// Never fails; no cues give a transcript without passages and without `endedAt`. The clock is read
/// once for `createdAt` and `updatedAt` (and for the start when nothing else gives one).
Transcript makeTranscript(const std::vector<ParsedCue>& cues, const std::filesystem::path& sourceFile,
                          const Options& options = {}, const Clock& clock = systemClock());

/// Joins each passage to the one before when both have the same speaker, the silence between them is
/// at most `maxGap` (an overlap qualifies) and the joined passage spans at most `maxDuration`. The
/// joined passage keeps the earlier one's fields, ends at the later end and has both texts joined by
/// a space. A time that is not a number never joins.
std::vector<Segment> mergeSegments(const std::vector<Segment>& segments, double maxGap = defaultMaxGap,
                                   double maxDuration = defaultMaxDuration);

/// The modification date of the file (a link is followed), or nothing when it cannot be read.
std::optional<Date> fileModificationDate(const std::filesystem::path& file);

}  // namespace TranscriptDocumentImporter

}  // namespace tessaryn
