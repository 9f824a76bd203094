#pragma once

#include <set>
#include <string>

#include "tessaryn/foundation/text/normalization.hpp"

namespace tessaryn {

/// A set of speaker keys (anonymous labels, "named:" keys, "track:microphone", "profile-" keys).
/// Keys are equal only when their bytes are; they are kept, and written, in NFC order, so that a
/// stored transcript is the same bytes however its keys were gathered.
using SpeakerKeySet = std::set<std::string, NfcOrder>;

}  // namespace tessaryn
