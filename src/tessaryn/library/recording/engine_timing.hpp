#pragma once

#include <vector>

#include "tessaryn/library/model/engine_segment.hpp"

namespace tessaryn {

/// Whether every time of the engine's passages is usable for a track of `duration` seconds: finite,
/// passages within [0, duration] and in order, words within their passage, each bound allowing
/// 0.001 s. Nothing is repaired; an empty list is valid. A restored transcription is trusted only
/// when this holds.
bool hasValidTiming(const std::vector<EngineSegment>& segments, double duration);

}  // namespace tessaryn
