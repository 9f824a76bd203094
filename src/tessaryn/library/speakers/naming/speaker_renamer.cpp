#include "tessaryn/library/speakers/naming/speaker_renamer.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "tessaryn/foundation/text/case_mapping.hpp"
#include "tessaryn/foundation/text/graphemes.hpp"
#include "tessaryn/foundation/text/white_space.hpp"
#include "tessaryn/library/speakers/naming/speaker_order.hpp"

namespace tessaryn::SpeakerRenamer {
namespace {

double lengthOf(const Segment& passage) {
  const double length = passage.end - passage.start;
  return length > 0 ? length : 0;  // A difference that is not a number counts nothing.
}

/// A text that may become a sample, with its place among the passages.
struct SampleText {
  std::int64_t position = 0;
  std::string text;
  std::size_t characters = 0;
};

bool longerFirst(const SampleText& a, const SampleText& b) {
  if (a.characters != b.characters) return a.characters > b.characters;
  return a.position < b.position;
}

std::vector<std::string> chosenSamples(std::vector<SampleText> candidates, std::int64_t limit) {
  if (limit < 1) return {};
  std::ranges::sort(candidates, longerFirst);
  if (std::ssize(candidates) > limit) candidates.resize(static_cast<std::size_t>(limit));
  std::ranges::sort(candidates, {}, &SampleText::position);
  std::vector<std::string> texts;
  texts.reserve(candidates.size());
  for (auto& candidate : candidates) texts.push_back(std::move(candidate.text));
  return texts;
}

struct Tally {
  Speaker speaker;
  std::int64_t count = 0;
  double duration = 0;
  std::vector<SampleText> candidates;
};

std::string labelOf(const Speaker& speaker) { return displayName(speaker); }

const TrackInfo* firstTrackOf(const Transcript& transcript, TrackKind kind) {
  const auto found = std::ranges::find(transcript.tracks, kind, &TrackInfo::kind);
  return found == transcript.tracks.end() ? nullptr : &*found;
}

/// The track of a speaker's passages that name none of their own.
const TrackInfo* defaultTrackOf(const Speaker& speaker, const Transcript& transcript) {
  const bool isMe = std::holds_alternative<speaker::Me>(speaker);
  const TrackKind preferred = isMe ? TrackKind::microphone : TrackKind::systemAudio;
  const TrackKind other = isMe ? TrackKind::systemAudio : TrackKind::microphone;
  if (const TrackInfo* track = firstTrackOf(transcript, preferred)) return track;
  return firstTrackOf(transcript, other);
}

std::optional<Speaker> firstMatching(const std::vector<SpeakerSummary>& candidates, auto&& matches) {
  const auto found = std::ranges::find_if(candidates, matches);
  if (found == candidates.end()) return std::nullopt;
  return found->speaker;
}

}  // namespace

SpeakerSample::SpeakerSample(std::string text, TrackKind track, double start, std::optional<double> recordingStart,
                             double duration, std::int64_t index)
    : text(std::move(text)),
      track(track),
      start(start),
      recordingStart(recordingStart.value_or(start)),
      duration(duration),
      index(index) {}

std::string SpeakerSample::timeLabel() const {
  constexpr double pastLargest = 9223372036854775808.0;  // 2^63
  if (!std::isfinite(recordingStart) || recordingStart < 0 || recordingStart >= pastLargest) return "--:--";
  const auto seconds = static_cast<std::int64_t>(recordingStart);
  std::string minutesAndSeconds = fmt::format("{:02d}:{:02d}", (seconds / 60) % 60, seconds % 60);
  if (seconds < 3600) return minutesAndSeconds;
  return fmt::format("{}:{}", seconds / 3600, minutesAndSeconds);
}

std::string key(const Speaker& speaker) {
  if (std::holds_alternative<speaker::Me>(speaker)) return "me";
  if (std::holds_alternative<speaker::Them>(speaker)) return "them";
  if (const auto* anonymous = std::get_if<speaker::Anonymous>(&speaker)) return anonymous->_0;
  return std::get<speaker::Named>(speaker)._0;
}

std::vector<SpeakerSummary> summaries(const std::vector<Segment>& passages, std::int64_t sampleLimit) {
  std::vector<const Segment*> ordered;
  ordered.reserve(passages.size());
  for (const auto& passage : passages) ordered.push_back(&passage);
  std::ranges::stable_sort(ordered, [](const Segment* a, const Segment* b) { return a->start < b->start; });

  std::vector<Tally> tallies;
  std::map<Speaker, std::size_t, SpeakerOrder> tallyOf;
  for (std::size_t position = 0; position < ordered.size(); ++position) {
    const Segment& passage = *ordered[position];
    const auto [entry, isNew] = tallyOf.try_emplace(passage.speaker, tallies.size());
    if (isNew) tallies.push_back(Tally{passage.speaker, 0, 0, {}});
    Tally& tally = tallies[entry->second];
    ++tally.count;
    tally.duration += lengthOf(passage);
    if (const std::string_view text = trimmed(passage.text); !text.empty()) {
      tally.candidates.push_back(
          SampleText{static_cast<std::int64_t>(position), std::string(text), characterCount(text)});
    }
  }

  std::vector<SpeakerSummary> result;
  result.reserve(tallies.size());
  for (auto& tally : tallies) {
    result.push_back(SpeakerSummary{tally.speaker, key(tally.speaker), labelOf(tally.speaker), tally.count,
                                    tally.duration, chosenSamples(std::move(tally.candidates), sampleLimit)});
  }
  return result;
}

std::vector<SpeakerSample> samples(const Speaker& speaker, const Transcript& transcript, std::int64_t limit) {
  if (limit < 1) return {};
  const TrackInfo* defaultTrack = defaultTrackOf(speaker, transcript);
  if (!defaultTrack) return {};

  std::vector<SpeakerSample> found;
  std::vector<std::size_t> characters;
  for (std::size_t index = 0; index < transcript.segments.size(); ++index) {
    const Segment& passage = transcript.segments[index];
    if (passage.speaker != speaker) continue;
    const std::string_view text = trimmed(passage.text);
    if (text.empty()) continue;
    const TrackInfo* own = passage.sourceTrack ? firstTrackOf(transcript, *passage.sourceTrack) : nullptr;
    const TrackInfo& track = own ? *own : *defaultTrack;
    found.emplace_back(std::string(text), track.kind, std::max(passage.start - track.startOffset, 0.0), passage.start,
                       lengthOf(passage), static_cast<std::int64_t>(index));
    characters.push_back(characterCount(text));
  }

  std::vector<std::size_t> order(found.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::ranges::sort(order, [&](std::size_t a, std::size_t b) {
    if (characters[a] != characters[b]) return characters[a] > characters[b];
    return found[a].index < found[b].index;
  });
  std::vector<SpeakerSample> longest;
  for (std::size_t i = 0; i < order.size() && std::ssize(longest) < limit; ++i) longest.push_back(found[order[i]]);
  return longest;
}

std::optional<Speaker> resolveSpeaker(std::string_view typed, const std::vector<Segment>& passages) {
  const std::string text = lowercased(trimmed(typed));
  if (text.empty()) return std::nullopt;
  const auto candidates = summaries(passages, 2);
  if (auto byLabel =
          firstMatching(candidates, [&](const auto& summary) { return lowercased(summary.label) == text; })) {
    return byLabel;
  }
  const auto keyIs = [&](std::string_view wanted) {
    return [wanted](const SpeakerSummary& summary) { return lowercased(summary.key) == wanted; };
  };
  if (auto byKey = firstMatching(candidates, keyIs(text))) return byKey;
  constexpr std::string_view prefix = "speaker";
  if (!text.starts_with(prefix)) return std::nullopt;
  const std::string_view rest = trimmedKeepingNewlines(std::string_view(text).substr(prefix.size()));
  if (rest.empty()) return std::nullopt;
  return firstMatching(candidates, keyIs(rest));
}

Renaming renameSpeaker(const std::vector<Segment>& passages, const Speaker& speaker, std::string_view newName) {
  const std::string name(trimmed(newName));
  const Speaker renamed = speaker::Named{name};
  if (name.empty() || speaker == renamed) return Renaming{passages, 0};
  Renaming result{passages, 0};
  for (Segment& passage : result.passages) {
    if (passage.speaker != speaker) continue;
    passage.speaker = renamed;
    ++result.changed;
  }
  return result;
}

std::optional<std::string> speakerKey(const Speaker& speaker,
                                      const std::optional<std::map<std::string, std::string>>& speakerNames) {
  if (const auto* anonymous = std::get_if<speaker::Anonymous>(&speaker)) return anonymous->_0;
  const auto* named = std::get_if<speaker::Named>(&speaker);
  if (!named || !speakerNames) return std::nullopt;
  const std::string wanted = lowercased(named->_0);
  // The map is ordered by key, so the first match is the smallest key.
  for (const auto& [key, savedName] : *speakerNames) {
    if (lowercased(savedName) == wanted) return key;
  }
  return std::nullopt;
}

std::vector<SpeakerSummary> unconfirmedNamedSpeakers(
    const std::vector<Segment>& passages, const std::optional<std::map<std::string, std::string>>& speakerNames,
    const std::optional<SpeakerKeySet>& confirmedSpeakers) {
  if (!speakerNames || speakerNames->empty()) return {};
  std::vector<SpeakerSummary> unconfirmed;
  for (auto& summary : summaries(passages, 2)) {
    if (!std::holds_alternative<speaker::Named>(summary.speaker)) continue;
    const auto keyOfSpeaker = speakerKey(summary.speaker, speakerNames);
    if (!keyOfSpeaker || (confirmedSpeakers && confirmedSpeakers->contains(*keyOfSpeaker))) continue;
    unconfirmed.push_back(std::move(summary));
  }
  return unconfirmed;
}

std::vector<std::string> participantNames(const std::vector<Participant>& participants) {
  std::vector<std::string> names;
  std::set<std::string> taken;
  for (const auto& participant : participants) {
    if (participant.isMe) continue;
    const std::string_view name = trimmed(participant.name);
    if (name.empty() || !taken.insert(lowercased(name)).second) continue;
    names.emplace_back(name);
  }
  return names;
}

}  // namespace tessaryn::SpeakerRenamer
