#pragma once

#include <filesystem>
#include <vector>

#include "tessaryn/library/speakers/profiles/speaker_profile_store.hpp"

namespace tessaryn {

/// Voice profiles kept as one JSON document each in the folder "speakers" of the transcript store
/// root, named by the profile's upper-case UUID text and ".json". docs/formats/voice-profiles.md
/// gives the form.
///
/// The store keeps nothing in memory: every call reads or writes the folder anew. A document is
/// replaced whole by an atomic write, so a reader never sees half of one. The folder and its files
/// get the system's default modes.
class JSONSpeakerProfileStore final : public SpeakerProfileStore {
 public:
  explicit JSONSpeakerProfileStore(std::filesystem::path root);

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path speakersDirectory() const { return root_ / "speakers"; }

  /// The profiles of every ".json" document in the folder (hidden ones included), in file-name
  /// order; none when the folder does not exist. A document that cannot be read or decoded fails the
  /// whole listing.
  std::vector<SpeakerProfile> profiles() override;
  void save(const SpeakerProfile& profile) override;
  void deleteProfile(const Uuid& id) override;

 private:
  std::filesystem::path fileOf(const Uuid& id) const;

  std::filesystem::path root_;
};

}  // namespace tessaryn
