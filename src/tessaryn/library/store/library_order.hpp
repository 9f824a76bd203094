#pragma once

#include <vector>

#include "tessaryn/library/model/transcript_summary.hpp"

namespace tessaryn {

/// The order of the transcript library, for recordings and chats alike: later `startedAt` first,
/// equal starts by the upper-case text of `id`, ascending. The sort is stable and never fails; a
/// start that is not finite sorts after every finite one.
void sortNewestFirst(std::vector<TranscriptSummary>& rows);

/// Whether `a` goes before `b` in that order.
bool precedesInLibrary(const TranscriptSummary& a, const TranscriptSummary& b);

}  // namespace tessaryn
