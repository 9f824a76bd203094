#pragma once

#include <vector>

#include "tessaryn/library/model/engine_segment.hpp"
#include "tessaryn/library/model/segment.hpp"
#include "tessaryn/library/model/speaker.hpp"

/// Turns per-track engine output into the single time-ordered passage list of a transcript. Pure
/// rules without state; they never fail and may run on any thread at once.
namespace tessaryn::TranscriptAssembler {

/// One passage per engine segment, in input order: the given speaker, both times shifted by
/// `offset`, the text and confidence as they are. Word timings are not carried over; source track,
/// blocks and message metadata are absent.
std::vector<Segment> segments(const std::vector<EngineSegment>& engineSegments, const Speaker& speaker, double offset);

/// Cleans, orders and joins passages:
/// - passages whose text is blank are dropped (the others keep their text untrimmed);
/// - the rest are sorted by start, stably, `me` before other speakers at equal starts; a start that
///   is not finite sorts after every finite one;
/// - each passage is joined into the last one kept when both have the same speaker and source
///   track, the gap from the last one's end to its start is at most `maximumGap` (overlaps are
///   negative gaps), and the joined span from the last one's start is at most `maximumDuration`. A
///   join appends a space and the text and takes the later end; every other field of the earlier
///   passage stays. A time that is not a number never joins.
std::vector<Segment> merge(std::vector<Segment> passages, double maximumGap, double maximumDuration);

/// The microphone's segments as `me` and the system audio's as `them`, each shifted by its track's
/// offset, merged.
std::vector<Segment> assemble(const std::vector<EngineSegment>& microphone,
                              const std::vector<EngineSegment>& systemAudio, double microphoneOffset,
                              double systemAudioOffset, double maximumGap, double maximumDuration);

}  // namespace tessaryn::TranscriptAssembler
