#include "tessaryn/library/speakers/profiles/speaker_profile_store.hpp"

#include <string>

#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/text/white_space.hpp"

namespace tessaryn {

std::optional<SpeakerProfile> SpeakerProfileStore::profile(std::string_view name) {
  const std::string key = profileNameKey(name);
  if (key.empty()) return std::nullopt;
  for (auto& candidate : profiles()) {
    if (profileNameKey(candidate.name) == key) return std::move(candidate);
  }
  return std::nullopt;
}

SpeakerProfile SpeakerProfileStore::requireProfile(std::string_view name) {
  auto found = profile(name);
  if (!found) throw TessarynError::configuration("No voice profile named '" + std::string(name) + "'.");
  return std::move(*found);
}

SpeakerProfileRename SpeakerProfileStore::renameProfile(std::string_view currentName, std::string_view newName) {
  SpeakerProfile source = requireProfile(currentName);
  const std::string_view name = trimmed(newName);
  if (name.empty()) throw TessarynError::configuration("A profile name cannot be blank.");

  if (auto target = profile(name); target && target->id != source.id) {
    target->merge(source);
    // The merged profile is saved before the source goes, so a failure never loses a voice.
    save(*target);
    deleteProfile(source.id);
    return SpeakerProfileRename{std::move(*target), true};
  }
  source.name = std::string(name);
  save(source);
  return SpeakerProfileRename{std::move(source), false};
}

std::size_t SpeakerProfileStore::forgetTranscript(const Uuid& transcriptID, std::string_view profileName) {
  SpeakerProfile found = requireProfile(profileName);
  const std::size_t removed = found.forgetTranscript(transcriptID);
  if (removed > 0) save(found);
  return removed;
}

bool SpeakerProfileStore::forgetEnrollment(const Uuid& enrollmentID, std::string_view profileName, const Clock& clock) {
  const Date now = clock.now();
  return updateProfile(profileName, [&](SpeakerProfile& found) { return found.forgetEnrollment(enrollmentID, now); });
}

bool SpeakerProfileStore::forgetRecord(const SpeakerEmbeddingRecord& record, std::string_view profileName,
                                       const Clock& clock) {
  const Date now = clock.now();
  return updateProfile(profileName, [&](SpeakerProfile& found) { return found.forgetRecord(record, now); });
}

bool SpeakerProfileStore::updateProfile(std::string_view name, const std::function<bool(SpeakerProfile&)>& change) {
  SpeakerProfile found = requireProfile(name);
  if (!change(found)) return false;
  save(found);
  return true;
}

}  // namespace tessaryn
