#pragma once

#include <algorithm>
#include <optional>
#include <vector>

#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/library/speakers/profiles/speaker_profile_store.hpp"

namespace tessaryn::testing {

/// Voice profiles in memory, listed in the order they were first saved. It counts saves and can be
/// told to fail.
class MemoryProfileStore final : public SpeakerProfileStore {
 public:
  MemoryProfileStore() = default;
  explicit MemoryProfileStore(std::vector<SpeakerProfile> initial) : saved(std::move(initial)) {}

  std::vector<SpeakerProfile> profiles() override {
    ++listings;
    if (failure) throw *failure;
    return saved;
  }

  void save(const SpeakerProfile& profile) override {
    if (failure) throw *failure;
    ++saves;
    const auto found = std::ranges::find(saved, profile.id, &SpeakerProfile::id);
    if (found == saved.end()) {
      saved.push_back(profile);
    } else {
      *found = profile;
    }
  }

  void deleteProfile(const Uuid& id) override {
    if (failure) throw *failure;
    std::erase_if(saved, [&](const SpeakerProfile& profile) { return profile.id == id; });
  }

  std::vector<SpeakerProfile> saved;
  std::optional<TessarynError> failure;
  int saves = 0;
  int listings = 0;
};

}  // namespace tessaryn::testing
