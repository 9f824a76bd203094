#pragma once

#include "tessaryn/library/model/speaker.hpp"

namespace tessaryn {

/// A total order of speakers for ordered containers: by case, then by label or name as bytes.
/// Two speakers are equivalent exactly when they are equal.
struct SpeakerOrder {
  bool operator()(const Speaker& first, const Speaker& second) const;
};

}  // namespace tessaryn
