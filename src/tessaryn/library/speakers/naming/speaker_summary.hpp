#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tessaryn/library/model/speaker.hpp"

namespace tessaryn {

/// Who speaks in a transcript, for the speaker screens: kept in memory only.
struct SpeakerSummary {
  Speaker speaker;
  std::string key;                   ///< The label of an anonymous speaker, a name, "me" or "them".
  std::string label;                 ///< "Speaker " and the label, a name, "Me" or "Them".
  std::int64_t segmentCount = 0;     ///< Blank passages included.
  double duration = 0;               ///< Seconds, each passage counting at least 0.
  std::vector<std::string> samples;  ///< The longest non-blank passage texts, trimmed, in spoken order.

  bool operator==(const SpeakerSummary&) const = default;
};

}  // namespace tessaryn
