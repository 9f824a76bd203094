#pragma once

#include <boost/describe.hpp>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "tessaryn/library/processing/recording_session.hpp"

namespace tessaryn {

/// One capture that the desktop application followed from its request to its end.
struct MacCaptureAttempt {
  enum class Phase { starting, recording, stopping, stopped, failed, interrupted };
  BOOST_DESCRIBE_NESTED_ENUM(Phase, starting, recording, stopping, stopped, failed, interrupted)

  /// A kept session is refreshed with an unchanged track list no more often than this, so the
  /// journal is not rewritten for every observation.
  static constexpr double refreshSeconds = 30.0;

  Date requestedAt;
  std::vector<TrackKind> requestedTracks;
  std::optional<Date> detectionPromptAt;
  Phase phase = Phase::starting;
  std::optional<MacRecordingSession> session;
  std::optional<Date> finishedAt;
  std::optional<MacRecordingFailure> failure;

  /// A new attempt, starting.
  static MacCaptureAttempt requested(Date requestedAt, std::vector<TrackKind> tracks,
                                     std::optional<Date> detectionPromptAt);

  void markRecording(MacRecordingSession recording);
  /// Keeps a reported session of the attempt being recorded when one of its tracks has started
  /// since the kept one (its first buffer or signal arrived), or when it is at least 30 s newer and
  /// its tracks changed. Says whether it replaced the kept session.
  bool updateSession(const MacRecordingSession& reported);
  /// A given session replaces the kept one; none keeps it.
  void markStopping(std::optional<MacRecordingSession> stopping);
  /// Stopped without a failure, failed with one.
  void finish(Date at, std::optional<MacRecordingFailure> reason);
};
BOOST_DESCRIBE_STRUCT(MacCaptureAttempt, (),
                      (requestedAt, requestedTracks, detectionPromptAt, phase, session, finishedAt, failure))

/// The last capture attempt and meeting-detection prompt, kept in "last-capture.json" of a folder
/// that the application names, so that both survive a restart.
struct MacCaptureJournal {
  static constexpr std::string_view fileName = "last-capture.json";

  std::optional<Date> lastDetectionPromptAt;
  std::optional<MacCaptureAttempt> lastCaptureAttempt;

  /// Marks an attempt that was still under way as interrupted; says whether it changed it.
  bool markInterrupted();

  /// The journal in `folder`; an empty one when there is no file. Throws the file system's or the
  /// decoder's error, and repairs nothing.
  static MacCaptureJournal load(const std::filesystem::path& folder);
  /// Replaces the file atomically, creating the folder. Throws, leaving an earlier file unchanged.
  void save(const std::filesystem::path& folder) const;
};
BOOST_DESCRIBE_STRUCT(MacCaptureJournal, (), (lastDetectionPromptAt, lastCaptureAttempt))

}  // namespace tessaryn
