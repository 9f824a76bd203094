#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "tessaryn/activity/records/processing_failure.hpp"

namespace tessaryn::testing {

/// The code of the `ActivityProcessingFailure` that `action` throws. When it throws none, the test
/// fails and the answer is `helperFailed`.
inline ActivityProcessingFailure::Code failureCodeOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const ActivityProcessingFailure& failure) {
    return failure.code;
  }
  ADD_FAILURE() << "No processing failure was thrown.";
  return ActivityProcessingFailure::Code::helperFailed;
}

}  // namespace tessaryn::testing
