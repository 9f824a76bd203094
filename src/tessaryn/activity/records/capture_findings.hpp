#pragma once

#include <cstdint>

namespace tessaryn {

/// What a capture of a window found that may leave it short of what the window shows. Each
/// finding is counted where it is made: by the walk over the window, by the read of each text, and
/// by the fitting of the observation to its event line. `isCaptureLimited` alone turns them into
/// the flag.
struct ActivityCaptureFindings {
  /// The walk met a coverage gap of its own: a budget ended it (time, nodes, evidence bytes,
  /// memory growth), it was stopped, a page of children could not be read, or it left out text it
  /// knew of (the walk's sample is incomplete).
  bool walkGaps = false;
  /// Text nodes whose place on screen could not be read, so whether they show is not known; they
  /// are not taken.
  std::int64_t unplacedText = 0;
  /// Texts whose visible part had to be found by position, was cut where the application says
  /// nothing of which characters show (an ellipsis), or could not be found at all.
  std::int64_t unmappedText = 0;
  /// Texts taken though another element may be drawn over them, which the desktop could not check.
  std::int64_t unverifiedCover = 0;
  /// Texts that held the mark of a child whose text did not come in its place.
  std::int64_t passedOverText = 0;
  /// Controls of a page whose label shows but gives no text to read.
  std::int64_t unreadLabels = 0;
  /// Evidence blocks dropped so that the observation fits its event line.
  std::int64_t droppedBlocks = 0;
  /// Documents that their application was still loading, so that what they showed was not all
  /// there yet.
  std::int64_t loadingDocuments = 0;
};

/// Whether a capture with these findings was cut short of what its window shows: the one rule of an
/// observation's `captureLimited`, and of its read's metrics' `bounded`. Every finding limits a
/// capture; what counts as limiting is decided here and nowhere else.
bool isCaptureLimited(const ActivityCaptureFindings& findings);

}  // namespace tessaryn
