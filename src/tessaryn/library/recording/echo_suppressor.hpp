#pragma once

#include <cstdint>
#include <vector>

#include "tessaryn/library/model/segment.hpp"

namespace tessaryn {

/// What one pass of `EchoSuppressor` did.
struct EchoSuppressionResult {
  /// Every segment that stays, in input order: the references unchanged, the user's own passages
  /// unchanged or trimmed.
  std::vector<Segment> kept;
  std::vector<Segment> dropped;       ///< The user's passages removed, unchanged, in input order.
  std::int64_t trimmed = 0;           ///< Passages kept with repeated words cut out.
  std::int64_t removedTokens = 0;     ///< Words cut out, also from passages then dropped for it.
  std::int64_t droppedByOverlap = 0;  ///< Dropped because references cover their time.
  std::int64_t droppedShort = 0;      ///< Short fragments dropped as echo.

  /// Those dropped because their text repeats the references: neither by overlap nor as short.
  std::int64_t droppedByText() const;

  bool operator==(const EchoSuppressionResult&) const = default;
};

/// Removes the loudspeaker's echo from the user's own passages at the level of text.
///
/// Without headphones the microphone hears the other side again, so their words turn up a second
/// time among the passages spoken by `me`. A pass compares each `me` passage with every other
/// passage (the references) and drops or trims the ones that repeat them: by the share of its time
/// that references cover, as a short fragment repeating a nearby phrase, by the share of its words
/// found in order in nearby references, or by cutting out runs of repeated words. References are
/// never changed. A pass is a pure function of the settings and the passages; it never fails.
///
/// Cost: references are sorted once; each passage is aligned with the references near it in time
/// (at most 301 x 301 cells per alignment, as every word list is capped at 300), so a pass grows
/// linearly with the passages when references are of ordinary length.
struct EchoSuppressor {
  double window = 5.0;                 ///< Seconds around a passage within which references are near.
  double shortEchoWindow = 3.0;        ///< Seconds between starts for the short-fragment phrase test.
  double shortOverlapThreshold = 0.9;  ///< Covered share at which a short fragment is echo.
  double dropThreshold = 0.6;          ///< Share of words repeated in order at which a passage is dropped.
  /// Passages with fewer tokens are short; a trimmed passage keeps at least this many words.
  std::int64_t minimumTokens = 3;
  std::int64_t minimumRun = 3;  ///< Shortest run of repeated words that is cut out; 0 or less: none.
  bool wordLevel = true;        ///< Whether repeated runs are cut out of passages that stay.
  /// Covered share at which a passage is dropped; 1 or more turns off every rule of time alone.
  double overlapThreshold = 0.6;

  EchoSuppressionResult suppress(const std::vector<Segment>& segments) const;

  bool operator==(const EchoSuppressor&) const = default;
};

}  // namespace tessaryn
