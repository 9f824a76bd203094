#pragma once

/// Whether an automatic compaction of the search index is due. The desktop application decides
/// what its six inputs stand for; the thresholds and how they combine are fixed here.
namespace tessaryn::SearchCompactionSchedule {

inline constexpr double firstWaitSeconds = 300;
inline constexpr double secondWaitSeconds = 3600;
inline constexpr double thirdWaitSeconds = 300;

/// True exactly when `first` and `second` hold, `blocking` does not, and the three durations are at
/// least 300, 3600 and 300 seconds. A duration that is not a number makes it false.
bool isDue(bool first, bool second, bool blocking, double firstSeconds, double secondSeconds, double thirdSeconds);

}  // namespace tessaryn::SearchCompactionSchedule
