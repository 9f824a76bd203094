#pragma once

#include <boost/describe.hpp>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tessaryn/library/speakers/diarization/speaker_window_refinement.hpp"
#include "tessaryn/library/speakers/profiles/speaker_profile.hpp"

namespace tessaryn {

/// How one analysis window of a passage relates to the voice its cluster was given, for the passage
/// review. Coded by field name.
struct SpeakerWindowEvidence {
  /// The verdict of a window, coded as its case name.
  enum class Status {
    supportsGroup,         ///< The window's own match names its cluster's voice.
    conflictsWithGroup,    ///< It names another voice.
    recognized,            ///< It names a voice and its cluster has none.
    uncertain,             ///< It matches no saved voice clearly.
    insufficientEvidence,  ///< Too little usable speech to judge.
    overlappingSpeech,     ///< Voices overlap in it.
    multipleSpeakers,      ///< More than one voice.
  };
  BOOST_DESCRIBE_NESTED_ENUM(Status, supportsGroup, conflictsWithGroup, recognized, uncertain, insufficientEvidence,
                             overlappingSpeech, multipleSpeakers)

  double start = 0;
  double end = 0;
  std::string cluster;  ///< The speaker key of the window's turn.
  std::optional<std::string> assignedName;
  std::optional<std::string> suggestedName;  ///< The voice this window alone was matched to.
  std::optional<std::string> bestName;       ///< The voice that scored highest, accepted or not.
  double bestScore = 0;
  double runnerUpScore = 0;
  Status status = Status::uncertain;

  /// One evidence per window, in window order: each window ranked against every profile and
  /// matched on its own, and compared with the name its cluster carries (from `assignedNames`, else
  /// from matching the cluster embeddings).
  static std::vector<SpeakerWindowEvidence> evaluate(const std::map<std::string, std::vector<float>>& clusterEmbeddings,
                                                     const std::vector<SpeakerWindowEmbedding>& windows,
                                                     const std::vector<SpeakerProfile>& profiles,
                                                     const std::map<std::string, std::string>& assignedNames,
                                                     double threshold, double margin);

  /// The verdict of a group of windows: the gravest problem first, then disagreement between the
  /// windows' suggestions, then support and recognition. Nothing for no windows.
  static std::optional<Status> groupStatus(const std::vector<SpeakerWindowEvidence>& evidence);

  bool operator==(const SpeakerWindowEvidence&) const = default;
};
BOOST_DESCRIBE_STRUCT(SpeakerWindowEvidence, (),
                      (start, end, cluster, assignedName, suggestedName, bestName, bestScore, runnerUpScore, status))

}  // namespace tessaryn
