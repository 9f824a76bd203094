#pragma once

#include <boost/describe.hpp>
#include <cstdint>
#include <optional>

#include "tessaryn/library/model/track_kind.hpp"

namespace tessaryn {

/// How many speakers a recording's tracks are expected to hold. An absent count is Automatic. A
/// transcript without options is processed as both Automatic without a split microphone.
struct SpeakerAttributionOptions {
  std::optional<std::int64_t> microphoneCount;
  std::optional<std::int64_t> systemCount;
  bool splitMicrophone = false;  ///< Required when read.

  /// The smallest and largest count that may be asked for.
  static constexpr std::int64_t fewestSpeakers = 1;
  static constexpr std::int64_t mostSpeakers = 50;

  /// The count of the given track.
  std::optional<std::int64_t> speakerCount(TrackKind track) const;

  /// Throws `TessarynError::configuration` when a present count lies outside 1 to 50.
  void validate() const;

  bool operator==(const SpeakerAttributionOptions&) const = default;
};
BOOST_DESCRIBE_STRUCT(SpeakerAttributionOptions, (), (microphoneCount, systemCount, splitMicrophone))

}  // namespace tessaryn
