#include "tessaryn/library/speakers/profiles/speaker_matcher.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>

#include "tessaryn/foundation/core/merge_sort.hpp"
#include "tessaryn/foundation/text/normalization.hpp"

namespace tessaryn::SpeakerMatcher {
namespace {

/// The key as a decimal number: an optional sign and one or more digits, within 64 bits.
std::optional<std::int64_t> decimalNumber(std::string_view key) {
  const bool signedKey = key.starts_with('+') || key.starts_with('-');
  const std::string_view digits = signedKey ? key.substr(1) : key;
  if (digits.empty() || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  // from_chars takes a minus but not a plus.
  const std::string_view number = key.starts_with('-') ? key : digits;
  std::int64_t value = 0;
  const char* const first = std::to_address(number.begin());
  const char* const end = first + number.size();
  const auto [stop, error] = std::from_chars(first, end, value);
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

struct Scored {
  const SpeakerProfile* profile = nullptr;
  double score = 0;
};

/// The profiles in the order of their id text, which breaks ties between equal scores.
std::vector<const SpeakerProfile*> profilesByID(const std::vector<SpeakerProfile>& profiles) {
  std::vector<const SpeakerProfile*> ordered;
  ordered.reserve(profiles.size());
  for (const auto& profile : profiles) ordered.push_back(&profile);
  std::ranges::stable_sort(
      ordered, [](const SpeakerProfile* a, const SpeakerProfile* b) { return a->id.text() < b->id.text(); });
  return ordered;
}

/// The best-scoring profile of one speaker when it is accepted.
std::optional<SpeakerMatch> candidateFor(const std::string& key, std::span<const float> vector,
                                         const std::vector<const SpeakerProfile*>& profiles, double threshold,
                                         double margin) {
  std::optional<Scored> best;
  std::optional<double> runnerUp;
  for (const SpeakerProfile* profile : profiles) {
    const double score = profileSimilarity(vector, *profile);
    if (!best || score > best->score) {
      if (best) runnerUp = runnerUp ? std::max(*runnerUp, best->score) : best->score;
      best = Scored{profile, score};
    } else {
      runnerUp = runnerUp ? std::max(*runnerUp, score) : score;
    }
  }
  if (!best || !(best->score >= threshold)) return std::nullopt;
  if (runnerUp && !(best->score - *runnerUp >= margin)) return std::nullopt;
  return SpeakerMatch{key, best->profile->id, best->profile->name, best->score};
}

std::string participantKey(const Participant& participant) { return profileNameKey(participant.name); }

}  // namespace

double profileSimilarity(std::span<const float> vector, const SpeakerProfile& profile) {
  double best = 0;
  for (const auto& record : profile.embeddings) best = std::max(best, cosineSimilarity(vector, record.vector));
  return best;
}

bool speakerIDPrecedes(std::string_view first, std::string_view second) {
  const auto a = decimalNumber(first);
  const auto b = decimalNumber(second);
  if (a && b && *a != *b) return *a < *b;
  // Texts that are canonically equivalent are equal; code-point order is the byte order of UTF-8.
  return nfc(first) < nfc(second);
}

std::vector<std::string> orderedSpeakerIDs(std::vector<std::string> keys) {
  std::ranges::sort(keys);
  mergeSort(keys, [](const std::string& a, const std::string& b) { return speakerIDPrecedes(a, b); });
  return keys;
}

std::map<std::string, SpeakerMatch> match(const std::map<std::string, std::vector<float>>& embeddings,
                                          const std::vector<SpeakerProfile>& profiles, double threshold,
                                          double margin) {
  if (embeddings.empty() || profiles.empty()) return {};
  std::vector<std::string> keys;
  keys.reserve(embeddings.size());
  for (const auto& entry : embeddings) keys.push_back(entry.first);
  const auto orderedProfiles = profilesByID(profiles);

  std::vector<SpeakerMatch> candidates;
  for (const auto& key : orderedSpeakerIDs(std::move(keys))) {
    if (auto candidate = candidateFor(key, embeddings.at(key), orderedProfiles, threshold, margin)) {
      candidates.push_back(std::move(*candidate));
    }
  }
  std::ranges::stable_sort(candidates, std::ranges::greater{}, &SpeakerMatch::similarity);

  // Each profile names one speaker at most: the most similar one.
  std::set<Uuid> taken;
  std::map<std::string, SpeakerMatch> accepted;
  for (auto& candidate : candidates) {
    if (!taken.insert(candidate.profileID).second) continue;
    const std::string key = candidate.speakerID;
    accepted.emplace(key, std::move(candidate));
  }
  return accepted;
}

std::vector<SpeakerProfile> eligibleProfiles(const std::vector<SpeakerProfile>& profiles,
                                             const std::vector<Participant>& participants) {
  std::set<std::string> named;
  for (const auto& participant : participants) {
    if (auto key = participantKey(participant); !key.empty()) named.insert(std::move(key));
  }
  if (named.empty()) return profiles;
  const auto isNamed = [&](const SpeakerProfile& profile) { return named.contains(profileNameKey(profile.name)); };
  if (std::ranges::none_of(profiles, isNamed)) return profiles;

  const auto isEnrolled = [](const SpeakerProfile& profile) {
    return std::ranges::any_of(profile.embeddings, [](const auto& record) { return record.enrollmentID.has_value(); });
  };
  std::vector<SpeakerProfile> eligible;
  for (const auto& profile : profiles) {
    if (isNamed(profile) || isEnrolled(profile)) eligible.push_back(profile);
  }
  return eligible;
}

}  // namespace tessaryn::SpeakerMatcher
