#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "tessaryn/library/model/track_info.hpp"
#include "tessaryn/library/model/track_kind.hpp"
#include "tessaryn/library/model/transcript.hpp"

namespace tessaryn {

/// Which passages of a transcript lie on each track, for the one question that every voice feature
/// asks before it trusts a stretch of audio: does another passage of the same track overlap it?
///
/// A passage overlaps a range [start, end] when it starts before `end` and ends after `start`, both
/// strictly, so passages that only touch do not overlap. A passage's track is that of `trackInfo`;
/// passages without one, and passages whose times are not numbers, overlap nothing.
///
/// Built once in O(n log n); each question costs O(log n) plus the passages it visits. The index
/// refers to the transcript's tracks and must not outlive the transcript.
class PassageOverlapIndex {
 public:
  explicit PassageOverlapIndex(const Transcript& transcript);

  /// The track of the passage at `index`, as `trackInfo` gives it; nothing for an index outside
  /// the transcript.
  const TrackInfo* trackOf(std::int64_t index) const;

  /// Whether a passage other than `excluded` on a track of `kind` overlaps [start, end].
  bool overlapsOther(TrackKind kind, std::int64_t excluded, double start, double end) const;

  /// Calls `visit` with the index of every passage other than `excluded` on a track of `kind` that
  /// overlaps [start, end], in order of start, until it returns false.
  void forEachOverlapping(TrackKind kind, std::int64_t excluded, double start, double end,
                          const std::function<bool(std::int64_t index)>& visit) const;

 private:
  struct Entry {
    double start = 0;
    double end = 0;
    std::int64_t index = 0;
  };
  /// The passages of one track kind, by start, with the latest end below each node of a complete
  /// binary tree over them.
  struct Track {
    std::vector<Entry> entries;
    std::vector<double> latestEnd;
    std::size_t leaves = 0;
  };

  static void build(Track& track);
  static bool visitBelow(const Track& track, std::size_t node, std::size_t low, std::size_t high, std::size_t before,
                         double start, std::int64_t excluded, const std::function<bool(std::int64_t)>& visit);

  std::vector<const TrackInfo*> tracks_;
  std::array<Track, 2> byKind_;
};

}  // namespace tessaryn
