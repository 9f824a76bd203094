#pragma once

#include <boost/describe.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tessaryn/foundation/core/uuid.hpp"
#include "tessaryn/library/model/segment.hpp"
#include "tessaryn/library/model/track_kind.hpp"

namespace tessaryn {

/// A voice review clip of a recording: a short stretch of one passage's audio that the user is
/// asked to name.
struct VoiceSnippet {
  Uuid id;                        ///< Also names the clip's audio file.
  std::int64_t segmentIndex = 0;  ///< The passage's index in `segments` when the clip was made.
  Segment segment;                ///< The passage as it was then.
  std::vector<float> vector;      ///< The passage's voice embedding, unit length.
  TrackKind track = TrackKind::microphone;
  double trackOffset = 0;  ///< The track's `startOffset` when the clip was made.
  std::optional<std::string> name;
  bool dismissed = false;  ///< Required when read.

  /// Still awaiting review: neither named nor dismissed.
  bool isPending() const { return !name && !dismissed; }

  /// The upper-case UUID text followed by ".wav".
  std::string fileName() const;

  bool operator==(const VoiceSnippet&) const = default;
};
BOOST_DESCRIBE_STRUCT(VoiceSnippet, (), (id, segmentIndex, segment, vector, track, trackOffset, name, dismissed))

}  // namespace tessaryn
