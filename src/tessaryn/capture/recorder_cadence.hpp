#pragma once

#include <optional>

namespace tessaryn {

/// When the recorder samples the window in front. It samples at once after "start", and then no
/// sooner than the minimum interval after the previous sample. Each sample that finds the window
/// unchanged doubles the wait, up to the quiet-time cap, so a window that nobody touches costs
/// almost nothing; input, another window or title, and a sample that found a change bring the wait
/// back to the minimum.
///
/// An application that has only just started shows no window at first, and then a window without
/// text until it has built its content for assistive technology. So a sample that found no window,
/// or a window without text, is taken again at the next tick, once; another such sample after it is
/// believed and waits as usual. A window found where the sample before found none is another window,
/// and its first sample without text is taken again too.
///
/// Times are seconds of the monotonic clock. Used by the main thread only.
class ActivitySamplingCadence {
 public:
  /// Ticks do not come exactly on time; a sample this early still counts as due.
  static constexpr double dueTolerance = 0.25;
  static constexpr double defaultMinimumInterval = 5;
  static constexpr double defaultStableCap = 60;

  /// What a sample found in front, as far as the pace of the next one goes.
  enum class Finding {
    content,   ///< Text, or an answer that another look soon would not change.
    noText,    ///< A window without text, or a browser without a focus inside its page.
    noWindow,  ///< The application has no window to read.
  };

  /// The shortest wait between two samples; the wait starts again from it.
  void setMinimumInterval(double seconds);
  /// The longest wait that unchanged samples grow to; never below the minimum interval.
  void setStableCap(double seconds);

  /// The next tick samples whatever the wait.
  void sampleAtOnce();
  /// Input: the wait goes back to the minimum interval.
  void restartWait();
  /// Another window or application: the wait goes back to the minimum interval, and its first
  /// empty sample is taken again.
  void windowChanged();

  bool isDue(double now) const;
  /// A sample was taken at `now`; `unchanged` when it matched the one before.
  void sampled(double now, bool unchanged, Finding found = Finding::content);

  double minimumInterval() const { return minimum_; }
  double wait() const { return wait_; }

 private:
  double cap() const;

  double minimum_ = defaultMinimumInterval;
  double stableCap_ = defaultStableCap;
  double wait_ = defaultMinimumInterval;
  std::optional<double> lastSample_;
  bool urgent_ = false;
  /// An empty sample was already taken again; cleared by a sample with text, a window that appeared
  /// or a new wait.
  bool emptyRetaken_ = false;
  Finding lastFinding_ = Finding::content;
};

}  // namespace tessaryn
