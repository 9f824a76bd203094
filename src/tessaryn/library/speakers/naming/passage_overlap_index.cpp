#include "tessaryn/library/speakers/naming/passage_overlap_index.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "tessaryn/library/speakers/naming/transcript_speakers.hpp"

namespace tessaryn {
namespace {

std::size_t slotOf(TrackKind kind) { return kind == TrackKind::microphone ? 0 : 1; }

}  // namespace

PassageOverlapIndex::PassageOverlapIndex(const Transcript& transcript) {
  tracks_.reserve(transcript.segments.size());
  for (std::size_t index = 0; index < transcript.segments.size(); ++index) {
    const Segment& passage = transcript.segments[index];
    const TrackInfo* track = trackInfo(transcript, passage);
    tracks_.push_back(track);
    // A time that is not a number compares false both ways, so such a passage overlaps nothing.
    if (!track || std::isnan(passage.start) || std::isnan(passage.end)) continue;
    byKind_[slotOf(track->kind)].entries.push_back(Entry{passage.start, passage.end, static_cast<std::int64_t>(index)});
  }
  for (Track& track : byKind_) build(track);
}

void PassageOverlapIndex::build(Track& track) {
  std::ranges::stable_sort(track.entries, {}, &Entry::start);
  track.leaves = std::bit_ceil(std::max<std::size_t>(track.entries.size(), 1));
  track.latestEnd.assign(2 * track.leaves, -std::numeric_limits<double>::infinity());
  for (std::size_t i = 0; i < track.entries.size(); ++i) track.latestEnd[track.leaves + i] = track.entries[i].end;
  for (std::size_t node = track.leaves - 1; node >= 1; --node) {
    track.latestEnd[node] = std::max(track.latestEnd[2 * node], track.latestEnd[2 * node + 1]);
  }
}

const TrackInfo* PassageOverlapIndex::trackOf(std::int64_t index) const {
  if (index < 0 || index >= std::ssize(tracks_)) return nullptr;
  return tracks_[static_cast<std::size_t>(index)];
}

bool PassageOverlapIndex::visitBelow(const Track& track, std::size_t node, std::size_t low, std::size_t high,
                                     std::size_t before, double start, std::int64_t excluded,
                                     const std::function<bool(std::int64_t)>& visit) {
  // Nothing below this node starts early enough, or ends late enough.
  if (low >= before || !(track.latestEnd[node] > start)) return true;
  if (high - low == 1) {
    const Entry& entry = track.entries[low];
    return entry.index == excluded || visit(entry.index);
  }
  const std::size_t middle = low + (high - low) / 2;
  return visitBelow(track, 2 * node, low, middle, before, start, excluded, visit) &&
         visitBelow(track, 2 * node + 1, middle, high, before, start, excluded, visit);
}

void PassageOverlapIndex::forEachOverlapping(TrackKind kind, std::int64_t excluded, double start, double end,
                                             const std::function<bool(std::int64_t index)>& visit) const {
  const Track& track = byKind_[slotOf(kind)];
  // The passages that start before `end` form a prefix of the sorted entries.
  const auto startsBefore =
      std::ranges::partition_point(track.entries, [end](const Entry& e) { return e.start < end; });
  const auto before = static_cast<std::size_t>(startsBefore - track.entries.begin());
  visitBelow(track, 1, 0, track.leaves, before, start, excluded, visit);
}

bool PassageOverlapIndex::overlapsOther(TrackKind kind, std::int64_t excluded, double start, double end) const {
  bool found = false;
  forEachOverlapping(kind, excluded, start, end, [&found](std::int64_t) {
    found = true;
    return false;
  });
  return found;
}

}  // namespace tessaryn
