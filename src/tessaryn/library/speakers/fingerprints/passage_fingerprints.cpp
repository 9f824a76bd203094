#include "tessaryn/library/speakers/fingerprints/passage_fingerprints.hpp"

#include <algorithm>
#include <set>
#include <utility>

#include "tessaryn/library/speakers/naming/transcript_speakers.hpp"
#include "tessaryn/library/speakers/profiles/speaker_matcher.hpp"

namespace tessaryn {
namespace {

using Quality = PassageFingerprint::Window::Quality;

bool isUsable(const PassageFingerprint& fingerprint) {
  return !fingerprint.windows.empty() && std::ranges::none_of(fingerprint.windows, [](const auto& window) {
    return window.quality == Quality::unavailable;
  });
}

}  // namespace

PassageFingerprintCollection makeFingerprintCollection(Date collectedAt, std::vector<PassageFingerprint> passages) {
  return PassageFingerprintCollection{std::string(PassageFingerprintCollection::currentModel), collectedAt,
                                      std::move(passages)};
}

bool matchesSegment(const PassageFingerprint& fingerprint, std::int64_t index, const Transcript& transcript) {
  if (index != fingerprint.segmentIndex) return false;
  const Segment* passage = passageAt(transcript, index);
  if (!passage) return false;
  const Segment& stored = fingerprint.segment;
  if (!(passage->start == stored.start && passage->end == stored.end && passage->text == stored.text)) return false;
  const TrackInfo* track = trackInfo(transcript, *passage);
  if (!track) return !fingerprint.track && fingerprint.trackOffset == 0;
  return fingerprint.track == track->kind && fingerprint.trackOffset == track->startOffset;
}

const PassageFingerprint* passageFingerprint(const PassageFingerprintCollection& collection, std::int64_t index,
                                             const Transcript& transcript) {
  if (!collection.isCurrent()) return nullptr;
  const auto found = std::ranges::find_if(collection.passages, [&](const PassageFingerprint& fingerprint) {
    return fingerprint.segmentIndex == index && matchesSegment(fingerprint, index, transcript);
  });
  return found == collection.passages.end() ? nullptr : &*found;
}

bool isComplete(const PassageFingerprintCollection& collection, const Transcript& transcript) {
  if (!collection.isCurrent() || collection.passages.size() != transcript.segments.size()) return false;
  for (std::size_t i = 0; i < collection.passages.size(); ++i) {
    const PassageFingerprint& fingerprint = collection.passages[i];
    if (!matchesSegment(fingerprint, static_cast<std::int64_t>(i), transcript) || !isUsable(fingerprint)) return false;
  }
  return true;
}

std::optional<std::string> recognizedName(const PassageFingerprint& fingerprint,
                                          const std::vector<SpeakerProfile>& profiles, double threshold,
                                          double margin) {
  const bool allClean = std::ranges::all_of(fingerprint.windows, [](const auto& window) {
    return window.quality == Quality::clean && window.vector.has_value();
  });
  if (fingerprint.windows.empty() || !allClean) return std::nullopt;
  std::set<std::string> names;
  for (const auto& window : fingerprint.windows) {
    if (!window.vector) return std::nullopt;
    const auto matches = SpeakerMatcher::match({{"window", *window.vector}}, profiles, threshold, margin);
    const auto found = matches.find("window");
    if (found == matches.end()) return std::nullopt;
    names.insert(found->second.name);
  }
  if (names.size() != 1) return std::nullopt;
  return *names.begin();
}

PassageFingerprintLookup::PassageFingerprintLookup(const PassageFingerprintCollection* collection) {
  if (!collection || !collection->isCurrent()) return;
  for (const auto& fingerprint : collection->passages) byIndex_[fingerprint.segmentIndex].push_back(&fingerprint);
}

const PassageFingerprint* PassageFingerprintLookup::find(std::int64_t index, const Transcript& transcript) const {
  const auto group = byIndex_.find(index);
  if (group == byIndex_.end()) return nullptr;
  for (const PassageFingerprint* fingerprint : group->second) {
    if (matchesSegment(*fingerprint, index, transcript)) return fingerprint;
  }
  return nullptr;
}

}  // namespace tessaryn
