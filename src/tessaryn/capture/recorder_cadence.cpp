#include "tessaryn/capture/recorder_cadence.hpp"

#include <algorithm>

namespace tessaryn {

void ActivitySamplingCadence::setMinimumInterval(double seconds) {
  minimum_ = seconds;
  wait_ = seconds;
}

void ActivitySamplingCadence::setStableCap(double seconds) {
  stableCap_ = seconds;
  wait_ = std::min(wait_, cap());
}

void ActivitySamplingCadence::sampleAtOnce() {
  urgent_ = true;
  wait_ = minimum_;
  emptyRetaken_ = false;
}

void ActivitySamplingCadence::restartWait() { wait_ = minimum_; }

void ActivitySamplingCadence::windowChanged() {
  restartWait();
  emptyRetaken_ = false;
}

bool ActivitySamplingCadence::isDue(double now) const {
  if (urgent_ || !lastSample_) return true;
  return now - *lastSample_ + dueTolerance >= wait_;
}

void ActivitySamplingCadence::sampled(double now, bool unchanged, Finding found) {
  const bool appeared = lastFinding_ == Finding::noWindow && found != Finding::noWindow;
  const bool empty = found != Finding::content;
  lastSample_ = now;
  lastFinding_ = found;
  wait_ = unchanged ? std::min(wait_ * 2, cap()) : minimum_;
  if (appeared) emptyRetaken_ = false;
  urgent_ = empty && !emptyRetaken_;
  emptyRetaken_ = empty;
}

double ActivitySamplingCadence::cap() const { return std::max(minimum_, stableCap_); }

}  // namespace tessaryn
