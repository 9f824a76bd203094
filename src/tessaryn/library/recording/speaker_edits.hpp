#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaryn/foundation/core/uuid.hpp"
#include "tessaryn/library/model/transcript.hpp"
#include "tessaryn/library/recording/echo_suppressor.hpp"
#include "tessaryn/library/recording/recording_pipeline.hpp"
#include "tessaryn/library/speakers/profiles/speaker_profile.hpp"

// The speaker edits that the desktop application offers on a saved transcript. Each loads the
// transcript, changes it, appends one processing note and, unless `dryRun`, stamps it and writes it
// back by compare-and-write, so an edit never undoes what another writer saved meanwhile. They touch
// the transcript only, never a voice profile. Refusals are `TessarynError::configuration` with a
// sentence; nothing is written then.

namespace tessaryn {

struct EchoFixReport {
  std::int64_t before = 0;  ///< Passages before the edit.
  Transcript transcript;    ///< After the edit, its note included.
  EchoSuppressionResult result;

  std::int64_t after() const { return static_cast<std::int64_t>(result.kept.size()); }
  bool operator==(const EchoFixReport&) const = default;
};

struct SpeakerRenameReport {
  Speaker speaker;  ///< As it was before the edit.
  std::string name;
  std::int64_t segmentsChanged = 0;
  bool learned = false;  ///< No profile learns from this edit.
  std::optional<SpeakerProfile> profile;
  Transcript transcript;

  bool operator==(const SpeakerRenameReport&) const = default;
};

struct SpeakerConfirmed {
  Speaker speaker;
  std::string name;
  bool learned = false;

  bool operator==(const SpeakerConfirmed&) const = default;
};

struct SpeakerConfirmReport {
  std::vector<SpeakerConfirmed> confirmed;  ///< In ascending order of their keys.
  Transcript transcript;

  bool operator==(const SpeakerConfirmReport&) const = default;
};

/// Runs echo suppression again over the saved passages, with another overlap threshold when given.
EchoFixReport fixEcho(const RecordingPipeline& pipeline, const Uuid& id, std::optional<double> overlapThreshold,
                      bool dryRun);
/// Gives the speaker that `typed` names ("Speaker 2", "2", "speaker2", a name) the trimmed name;
/// a speaker with a saved-name key is thereby confirmed too.
SpeakerRenameReport renameSpeaker(const RecordingPipeline& pipeline, const Uuid& id, std::string_view typed,
                                  std::string_view name, bool dryRun);
/// Confirms the named speakers that `names` name, or, with none, every one not yet confirmed.
SpeakerConfirmReport confirmSpeakers(const RecordingPipeline& pipeline, const Uuid& id,
                                     const std::vector<std::string>& names, bool dryRun);

}  // namespace tessaryn
