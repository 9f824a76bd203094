#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "tessaryn/foundation/core/clock.hpp"
#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/foundation/core/uuid.hpp"
#include "tessaryn/library/model/speaker.hpp"
#include "tessaryn/library/model/transcript.hpp"
#include "tessaryn/library/model/voice_snippet.hpp"
#include "tessaryn/library/speakers/fingerprints/voice_sample_selection.hpp"
#include "tessaryn/library/speakers/profiles/speaker_profile.hpp"
#include "tessaryn/library/speakers/profiles/speaker_profile_store.hpp"
#include "tessaryn/library/speakers/profiles/speaker_sample_extractor.hpp"
#include "tessaryn/library/store/json_file_store.hpp"

namespace tessaryn {

/// The review clips of saved recordings: short WAV files of single unidentified voices, each with a
/// `VoiceSnippet` record in its transcript, that the user names, teaches a saved voice with, or
/// dismisses; and the recognition of saved voices in a recording from its fingerprints, clips or
/// audio. docs/formats/voice-evidence.md gives the records and files.
///
/// Clip files lie in "voice-snippets/<UUID>/" under the store root (folders made with mode 0700,
/// files 0600), named by the clip's id. Every action that changes a transcript reads it itself and
/// writes a changed copy back only when the stored transcript is still the one it read (a
/// compare-and-write under the root's canonical write lock, which the store takes and waits for);
/// otherwise it fails with a sentence saying that the recording changed. Clip files made obsolete
/// by a write are deleted only after the write succeeded. Own refusals are
/// `TessarynError::configuration`; errors of the file system, decoding, the stores, the extractor
/// and the lock pass on unchanged. The store is held by reference and must outlive the object.
class VoiceSnippetReview {
 public:
  /// The most clips of one recording that may await review at once.
  static constexpr std::size_t maximumPendingClips = 12;
  /// The most analyses that the screening pass of one extraction may make, counting the clips the
  /// run may make.
  static constexpr std::size_t analysisBudget = 48;

  explicit VoiceSnippetReview(JSONFileStore& store, const Clock& clock = systemClock());

  /// Makes new clips of the transcript's clearest passages of single voices, preferring voices that
  /// have no clip yet and samples unlike the clips there are, and writes their audio. With
  /// `keepExisting` the transcript's clips count against the pending limit and their unchanged
  /// passages are not clipped again; `speaker` restricts the run to one voice and one clip. Returns
  /// the new records in the order they were made; the transcript is not saved. On failure the audio
  /// of the clips made in this run is removed before the error passes on.
  std::vector<VoiceSnippet> extractSnippets(const Transcript& transcript, SpeakerSampleExtractor& extractor,
                                            const std::optional<std::filesystem::path>& microphoneAudio,
                                            bool keepExisting, const std::optional<Speaker>& speaker,
                                            const std::stop_token& stop);

  /// Removes the clips' audio files; a file that cannot be removed, or is gone, is passed over.
  void deleteClipFiles(const std::vector<VoiceSnippet>& clips, const Uuid& transcriptID);

  /// A candidate's score, plus 4 when it is unlike every clip (similarity below 0.8) and plus 2 when
  /// no clip has its speaker.
  static double reviewPriority(const VoiceSampleSelection::Candidate& candidate,
                               const std::vector<VoiceSnippet>& clips);
  /// Sorts by review priority, highest first; equal priorities put the earlier passage first.
  static void orderForReview(std::vector<VoiceSampleSelection::Candidate>& candidates,
                             const std::vector<VoiceSnippet>& clips);

  /// Relabels the passages of anonymous voices and `them` that a saved voice is recognised in, from
  /// the passage's fingerprint, else its review clip (both while within retention), else a fresh
  /// analysis of a clear passage's audio. With `profileName`, only passages of that voice (any
  /// letter case) are relabelled, and only a health finding about it refuses the run ("Check this
  /// voice profile before updating recordings."); without one, every recognised voice is, and any
  /// finding refuses. Returns the number of passages relabelled; fails with "The recording changed
  /// during voice matching. Try again." when another writer saved the recording meanwhile.
  std::int64_t matchKnownVoices(const Uuid& transcriptID, const std::optional<std::string>& profileName,
                                SpeakerProfileStore& profiles, SpeakerSampleExtractor& extractor, double threshold,
                                double margin, std::int64_t retentionDays, Date now, const std::stop_token& stop);

  /// The first extraction of clips for a recording within retention that has none; stores the list
  /// (possibly empty) and returns its length, or 0 without doing anything.
  std::int64_t findVoices(const Uuid& transcriptID, SpeakerSampleExtractor& extractor, std::int64_t retentionDays,
                          Date now, const std::stop_token& stop);

  /// A further extraction, optionally for one speaker, while the recording holds fewer than 12
  /// pending clips and some track audio; appends the new clips and returns how many.
  std::int64_t findMoreSamples(const Uuid& transcriptID, SpeakerSampleExtractor& extractor,
                               const std::optional<Speaker>& speaker, std::int64_t retentionDays, Date now,
                               const std::stop_token& stop);

  /// Gives a pending clip's voice a name: the clip's passage is renamed (through `SpeakerReview`)
  /// and, with `teach`, the saved voice of that name learns the clip's vector when the training
  /// policy agrees. Then the clip is named and its audio removed. Returns the taught profile.
  std::optional<SpeakerProfile> nameClip(const Uuid& transcriptID, const Uuid& clipID, std::string_view name,
                                         bool teach, SpeakerProfileStore& profiles, std::int64_t retentionDays,
                                         Date now, bool acceptsWeakMatch);

  /// Marks the clip dismissed and removes its audio; an unknown clip changes nothing.
  void dismissClip(const Uuid& transcriptID, const Uuid& clipID);

 private:
  std::filesystem::path clipFile(const VoiceSnippet& clip, const Uuid& transcriptID) const;

  JSONFileStore& store_;
  const Clock& clock_;
};

}  // namespace tessaryn
