#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

#include "tessaryn/foundation/core/cancelled.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/library/speakers/profiles/speaker_sample_extractor.hpp"

namespace tessaryn::testing {

/// One call a test extractor received.
struct SampleCall {
  std::filesystem::path audio;
  double start = 0;
  double end = 0;

  bool operator==(const SampleCall&) const = default;
};

/// A sample extractor whose analyses a test writes as a function of the call. It records every
/// call, honours `stop`, and throws `failure` instead when one is set, or from call number
/// `failingCall` (counted from 1) on.
class ScriptedSampleExtractor final : public SpeakerSampleExtractor {
 public:
  using Script = std::function<SpeakerSampleAnalysis(const SampleCall& call)>;

  explicit ScriptedSampleExtractor(Script script) : script_(std::move(script)) {}

  std::optional<std::vector<float>> embedding(const std::filesystem::path& audio, double start, double end,
                                              std::stop_token stop) override {
    return analyze(audio, start, end, std::move(stop)).vector;
  }

  SpeakerSampleAnalysis analyze(const std::filesystem::path& audio, double start, double end,
                                std::stop_token stop) override {
    calls.push_back(SampleCall{audio, start, end});
    throwIfCancelled(stop);
    if (failure && (!failingCall || calls.size() >= *failingCall)) throw *failure;
    if (onCall) onCall();
    return script_(calls.back());
  }

  std::vector<SampleCall> calls;
  std::optional<TessarynError> failure;
  std::optional<std::size_t> failingCall;
  /// Runs inside each call before the answer, for tests that change things while audio is analysed.
  std::function<void()> onCall;

 private:
  Script script_;
};

/// An extractor that provides only embeddings, so that the default analysis is used.
class EmbeddingOnlyExtractor final : public SpeakerSampleExtractor {
 public:
  explicit EmbeddingOnlyExtractor(std::optional<std::vector<float>> vector) : vector_(std::move(vector)) {}

  std::optional<std::vector<float>> embedding(const std::filesystem::path&, double, double, std::stop_token) override {
    return vector_;
  }

 private:
  std::optional<std::vector<float>> vector_;
};

/// A clean analysis of one voice: `speech` seconds and the vector.
inline SpeakerSampleAnalysis cleanAnalysis(std::vector<float> vector, double speech) {
  return SpeakerSampleAnalysis{std::move(vector), speech, 0, 1, 0};
}

}  // namespace tessaryn::testing
