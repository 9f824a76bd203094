#include "tessaryn/library/speakers/profiles/voice_enrollment.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/text/white_space.hpp"
#include "tessaryn/library/speakers/profiles/speaker_matcher.hpp"
#include "tessaryn/library/speakers/profiles/speaker_profile_health.hpp"

namespace tessaryn::VoiceEnrollment {
namespace {

constexpr double shortestSeconds = 20.0;
constexpr double longestSeconds = 40.0;
constexpr float clippingLevel = 0.98f;
constexpr double largestClippedShare = 0.005;
constexpr std::size_t noiseFloorSamples = 24000;
constexpr std::size_t levelWindowSamples = 3200;
constexpr double voiceLevel = 0.006;
constexpr std::size_t fewestVoicedWindows = 40;
constexpr double quietFloor = 0.008;
constexpr double voiceOverFloor = 4.0;
constexpr double agreementThreshold = 0.8;
constexpr double collisionThreshold = 0.85;

void requireLength(std::span<const float> samples) {
  const double seconds = static_cast<double>(samples.size()) / sampleRate;
  const bool finite = std::ranges::all_of(samples, [](float sample) { return std::isfinite(sample); });
  if (!(seconds >= shortestSeconds && seconds <= longestSeconds) || !finite) {
    throw TessarynError::invalidAudio("Read for at least 20 seconds, then try again.");
  }
}

void requireUnclipped(std::span<const float> samples) {
  const auto clipped = std::ranges::count_if(samples, [](float sample) { return std::fabs(sample) >= clippingLevel; });
  if (!(static_cast<double>(clipped) / static_cast<double>(samples.size()) < largestClippedShare)) {
    throw TessarynError::invalidAudio("The recording is distorted. Move farther from the microphone and try again.");
  }
}

/// The levels of the windows after the lead-in, ascending; the last window may be shorter.
std::vector<double> sortedWindowLevels(std::span<const float> samples) {
  std::vector<double> levels;
  for (std::size_t start = noiseFloorSamples; start < samples.size(); start += levelWindowSamples) {
    levels.push_back(rootMeanSquare(samples, start, std::min(samples.size(), start + levelWindowSamples)));
  }
  std::ranges::sort(levels);
  return levels;
}

void requireVoiceOverBackground(std::span<const float> samples) {
  const double floor = rootMeanSquare(samples, 0, std::min(samples.size(), noiseFloorSamples));
  const std::vector<double> levels = sortedWindowLevels(samples);
  const auto voiced = std::ranges::count_if(levels, [](double level) { return level > voiceLevel; });
  if (static_cast<std::size_t>(voiced) < fewestVoicedWindows) {
    throw TessarynError::invalidAudio("Your voice is too quiet. Move closer to the microphone and try again.");
  }
  const double upperQuartile = levels[3 * levels.size() / 4];
  if (!(floor < quietFloor || upperQuartile > voiceOverFloor * floor)) {
    throw TessarynError::invalidAudio(
        "Too much background sound. Try a quieter place and stay quiet during the initial check.");
  }
}

double bestSimilarity(std::span<const float> unit, const SpeakerProfile& profile) {
  return SpeakerMatcher::profileSimilarity(unit, profile);
}

void requireAgreement(std::span<const float> unit, const SpeakerProfile& profile) {
  if (profile.embeddings.empty()) return;
  // A profile whose own samples disagree cannot vouch for a new one.
  const bool consistent = SpeakerProfileHealth::findings({profile}).empty();
  if (!consistent || bestSimilarity(unit, profile) < agreementThreshold) {
    throw TessarynError::configuration("This sample does not agree with the saved voice for " + profile.name +
                                       ". Record again or review that profile first.");
  }
}

void requireNoOtherVoice(std::span<const float> unit, const SpeakerProfile& profile,
                         const std::vector<SpeakerProfile>& saved) {
  for (const auto& other : saved) {
    if (other.id == profile.id) continue;
    if (bestSimilarity(unit, other) >= collisionThreshold) {
      throw TessarynError::configuration("This voice already matches " + other.name +
                                         ". Use that profile name to add your sample.");
    }
  }
}

}  // namespace

double rootMeanSquare(std::span<const float> samples, std::size_t begin, std::size_t end) {
  double sum = 0;
  for (std::size_t i = begin; i < end; ++i) sum += static_cast<double>(samples[i]) * static_cast<double>(samples[i]);
  const std::size_t count = end > begin ? end - begin : 0;
  return std::sqrt(sum / static_cast<double>(count < 2 ? 1 : count));
}

void validateRecording(std::span<const float> samples) {
  requireLength(samples);
  requireUnclipped(samples);
  requireVoiceOverBackground(samples);
}

SpeakerProfile enroll(std::span<const float> embedding, std::string_view name, std::string_view label,
                      const Uuid& enrollmentID, SpeakerProfileStore& store, Date date) {
  const std::string_view trimmedName = trimmed(name);
  const auto unit = embedding.size() == embeddingLength ? SpeakerMatcher::normalized(embedding) : std::nullopt;
  if (trimmedName.empty() || !unit) {
    throw TessarynError::configuration("Enter your name and record a voice sample first.");
  }

  const std::vector<SpeakerProfile> saved = store.profiles();
  const std::string key = profileNameKey(trimmedName);
  const auto existing =
      std::ranges::find_if(saved, [&](const SpeakerProfile& profile) { return profileNameKey(profile.name) == key; });
  SpeakerProfile profile = existing != saved.end() ? *existing : SpeakerProfile::created(trimmedName, date);

  const bool repeated =
      std::ranges::any_of(profile.embeddings, [&](const auto& record) { return record.enrollmentID == enrollmentID; });
  if (repeated) return profile;
  requireAgreement(*unit, profile);
  requireNoOtherVoice(*unit, profile, saved);

  profile.embeddings.push_back(
      SpeakerEmbeddingRecord{*unit, std::nullopt, "Voice setup (" + std::string(label) + ")", date, enrollmentID});
  if (profile.embeddings.size() > SpeakerProfile::maximumEmbeddingCount) {
    profile.embeddings.erase(
        profile.embeddings.begin(),
        profile.embeddings.end() - static_cast<std::ptrdiff_t>(SpeakerProfile::maximumEmbeddingCount));
  }
  profile.updatedAt = date;
  store.save(profile);
  return profile;
}

}  // namespace tessaryn::VoiceEnrollment
