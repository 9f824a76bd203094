#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/library/model/passage_fingerprint.hpp"
#include "tessaryn/library/model/transcript.hpp"
#include "tessaryn/library/speakers/profiles/speaker_profile.hpp"

// The rules by which stored passage fingerprints are trusted. A fingerprint goes stale silently
// when its passage is edited, so every reader checks it against the transcript as it is now.
namespace tessaryn {

/// A collection of `PassageFingerprintCollection::currentModel` made at `collectedAt`.
PassageFingerprintCollection makeFingerprintCollection(Date collectedAt, std::vector<PassageFingerprint> passages);

/// Whether the fingerprint still describes the transcript's passage at `index`: the same index,
/// start, end and text (exactly; a time that is not a number never matches), and the same track and
/// track offset as `trackInfo` gives now. Speaker and the other fields do not matter, so renaming a
/// speaker keeps its fingerprints.
bool matchesSegment(const PassageFingerprint& fingerprint, std::int64_t index, const Transcript& transcript);

/// The first stored fingerprint of the passage at `index` that still matches it; nothing for a
/// collection of another model.
const PassageFingerprint* passageFingerprint(const PassageFingerprintCollection& collection, std::int64_t index,
                                             const Transcript& transcript);

/// Whether the collection covers every passage of the transcript, in order, each with at least one
/// window and none unavailable. A recording with a passage that could not be analysed never
/// becomes complete, so its audio is kept.
bool isComplete(const PassageFingerprintCollection& collection, const Transcript& transcript);

/// The name of the one saved voice that every window of the fingerprint is matched to on its own;
/// nothing when a window is not clean or matches nothing, or the windows name different voices.
std::optional<std::string> recognizedName(const PassageFingerprint& fingerprint,
                                          const std::vector<SpeakerProfile>& profiles, double threshold, double margin);

/// `passageFingerprint` for many passages of one transcript: the stored fingerprints are grouped
/// by index once, so each question costs what the fingerprints of that index cost. It refers to the
/// collection, which must outlive it.
class PassageFingerprintLookup {
 public:
  /// Nothing is found without a collection (null) or in one of another model.
  explicit PassageFingerprintLookup(const PassageFingerprintCollection* collection);

  /// The lookup of an optional collection, which must outlive it.
  static PassageFingerprintLookup of(const std::optional<PassageFingerprintCollection>& collection) {
    return PassageFingerprintLookup(collection ? &*collection : nullptr);
  }
  static PassageFingerprintLookup of(std::optional<PassageFingerprintCollection>&&) = delete;

  const PassageFingerprint* find(std::int64_t index, const Transcript& transcript) const;

 private:
  std::map<std::int64_t, std::vector<const PassageFingerprint*>> byIndex_;
};

}  // namespace tessaryn
