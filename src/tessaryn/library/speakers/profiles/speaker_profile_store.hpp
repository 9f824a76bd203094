#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "tessaryn/foundation/core/clock.hpp"
#include "tessaryn/foundation/core/uuid.hpp"
#include "tessaryn/library/speakers/profiles/speaker_profile.hpp"

namespace tessaryn {

/// The result of renaming a voice profile: the profile that now bears the name, and whether the
/// renamed profile was merged into another one that already bore it.
struct SpeakerProfileRename {
  SpeakerProfile profile;
  bool merged = false;
};

/// Where voice profiles are kept. The three requirements are synchronous and pass every failure on
/// unchanged. The operations built on them look profiles up by name (trimmed, without letter case,
/// the first listed match winning) and hold no lock: a change is a listing, a change and a save.
class SpeakerProfileStore {
 public:
  virtual ~SpeakerProfileStore() = default;

  /// Every saved profile.
  virtual std::vector<SpeakerProfile> profiles() = 0;
  /// Writes one profile, replacing the one with its id.
  virtual void save(const SpeakerProfile& profile) = 0;
  /// Removes the profile with the id; nothing happens when there is none.
  virtual void deleteProfile(const Uuid& id) = 0;

  /// The profile that bears the name, or nothing. A blank name finds nothing without listing.
  std::optional<SpeakerProfile> profile(std::string_view name);

  /// Gives the profile named `currentName` the trimmed `newName`. When another profile bears that
  /// name already, this one is merged into it, the merged profile saved and this one deleted.
  /// Throws `TessarynError::configuration` with "No voice profile named '<name>'." or
  /// "A profile name cannot be blank."; nothing is written then.
  SpeakerProfileRename renameProfile(std::string_view currentName, std::string_view newName);

  /// Forgets the recording in the named profile and returns how many records went; saves only when
  /// any did. Throws as `renameProfile` for an unknown name.
  std::size_t forgetTranscript(const Uuid& transcriptID, std::string_view profileName);
  /// Forgets one teaching act in the named profile; saves and returns true when it changed.
  bool forgetEnrollment(const Uuid& enrollmentID, std::string_view profileName, const Clock& clock = systemClock());
  /// Forgets one record in the named profile; saves and returns true when it changed.
  bool forgetRecord(const SpeakerEmbeddingRecord& record, std::string_view profileName,
                    const Clock& clock = systemClock());

 protected:
  SpeakerProfileStore() = default;
  SpeakerProfileStore(const SpeakerProfileStore&) = default;
  SpeakerProfileStore& operator=(const SpeakerProfileStore&) = default;

 private:
  SpeakerProfile requireProfile(std::string_view name);
  bool updateProfile(std::string_view name, const std::function<bool(SpeakerProfile&)>& change);
};

}  // namespace tessaryn
