#pragma once

#include <boost/describe.hpp>
#include <exception>

#include "tessaryn/activity/records/processing_failure.hpp"

namespace tessaryn {

/// The helper's answer for a request whose task failed: {"failure":{"code":...}}.
struct ActivityHelperFailureResponse {
  ActivityProcessingFailure failure;

  /// The answer for any error; an error that is not a processing failure reads as `helperFailed`.
  static ActivityHelperFailureResponse forError(const std::exception_ptr& error);

  bool operator==(const ActivityHelperFailureResponse&) const = default;
};
BOOST_DESCRIBE_STRUCT(ActivityHelperFailureResponse, (), (failure))

}  // namespace tessaryn
