#pragma once

#include <cstdint>
#include <map>
#include <stop_token>
#include <string_view>
#include <vector>

#include "tessaryn/foundation/core/clock.hpp"
#include "tessaryn/foundation/core/uuid.hpp"
#include "tessaryn/library/model/segment.hpp"
#include "tessaryn/library/model/speaker.hpp"
#include "tessaryn/library/model/transcript.hpp"
#include "tessaryn/library/model/transcript_store.hpp"
#include "tessaryn/library/speakers/diarization/speaker_window_evidence.hpp"
#include "tessaryn/library/speakers/profiles/speaker_profile.hpp"
#include "tessaryn/library/speakers/profiles/speaker_profile_store.hpp"
#include "tessaryn/library/speakers/profiles/speaker_sample_extractor.hpp"

namespace tessaryn {

/// The speaker corrections a user makes on one saved recording: marking a speaker as a mix of
/// voices, naming one passage, teaching a saved voice from one passage, and checking a speaker's
/// passages window by window against the saved voices.
///
/// Every operation loads the stored transcript itself and writes at most once, as its last step,
/// so any failure before leaves both stores as they were. Transcript writes are the store's
/// compare-and-write: an edit made by another writer in the meantime is never overwritten, and the
/// operation fails with a sentence saying so. Teaching and reviewing re-read the transcript after
/// their audio analysis and refuse when its passages or tracks changed meanwhile. Own refusals are
/// `TessarynError::configuration` with a sentence for the user; errors of the stores, the extractor
/// and the lock pass on unchanged. The stores are held by reference and must outlive the object.
class SpeakerReview {
 public:
  SpeakerReview(TranscriptStore& store, SpeakerProfileStore& profiles, const Clock& clock = systemClock());

  /// Drops the speaker's voice data and marks its keys mixed; returns the saved transcript.
  Transcript markSpeakerMixed(const Uuid& transcriptID, const Speaker& speaker);

  /// Gives the passage at `segmentIndex`, which must still equal `expected`, the trimmed name,
  /// keeping it on its track; the old speaker's voice data becomes mixed, and review clips of the
  /// passage follow the change. Returns the transcript as stored afterwards.
  Transcript renamePassage(const Uuid& transcriptID, std::int64_t segmentIndex, const Segment& expected,
                           std::string_view name);

  /// Teaches the saved voice of the passage's name (a new one when none bears it) with the first
  /// 8 s of the passage's retained audio, when the sample is clean and the training policy agrees.
  /// Returns the saved profile; the transcript is not written.
  SpeakerProfile teachVoice(const Uuid& transcriptID, std::int64_t segmentIndex, const Segment& expected,
                            SpeakerSampleExtractor& extractor, const std::stop_token& stop);

  /// The window evidence of every passage of the speaker, by passage index, against the saved
  /// voices eligible for the recording. Writes nothing.
  std::map<std::int64_t, std::vector<SpeakerWindowEvidence>> reviewSpeaker(const Uuid& transcriptID,
                                                                           const Speaker& speaker,
                                                                           SpeakerSampleExtractor& extractor,
                                                                           double threshold, double margin,
                                                                           const std::stop_token& stop);

 private:
  TranscriptStore& store_;
  SpeakerProfileStore& profiles_;
  const Clock& clock_;
};

}  // namespace tessaryn
