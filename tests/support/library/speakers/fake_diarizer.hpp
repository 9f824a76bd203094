#pragma once

#include <filesystem>
#include <stop_token>
#include <vector>

#include "tessaryn/foundation/core/cancelled.hpp"
#include "tessaryn/library/speakers/diarization/speaker_diarizer.hpp"

namespace tessaryn::testing {

/// A diarizer that knows only the call without a speaker count and answers a fixed outcome.
class FakeDiarizer final : public SpeakerDiarizer {
 public:
  using SpeakerDiarizer::diarize;

  explicit FakeDiarizer(DiarizationOutcome outcome) : outcome_(std::move(outcome)) {}

  DiarizationOutcome diarize(const std::filesystem::path& audio, const ProgressHandler& progress,
                             std::stop_token stop) override {
    files.push_back(audio);
    throwIfCancelled(stop);
    if (progress) progress("Separating speakers");
    return outcome_;
  }

  std::vector<std::filesystem::path> files;

 private:
  DiarizationOutcome outcome_;
};

/// A refiner that gives every turn the name of the first eligible profile, and records what it got.
class FakeRefiner final : public SpeakerRefiner {
 public:
  DiarizationOutcome refine(const std::filesystem::path&, const DiarizationOutcome& outcome,
                            const std::vector<SpeakerProfile>& profiles, double threshold, double margin,
                            const ProgressHandler&, std::stop_token stop) override {
    throwIfCancelled(stop);
    received = {threshold, margin};
    DiarizationOutcome refined = outcome;
    if (!profiles.empty()) {
      for (const auto& turn : outcome.turns) refined.speakerNames[turn.speaker] = profiles.front().name;
    }
    return refined;
  }

  std::pair<double, double> received{};
};

}  // namespace tessaryn::testing
