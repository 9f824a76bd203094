#pragma once

#include <boost/describe.hpp>
#include <string_view>

namespace tessaryn {

/// Why a segment was closed.
enum class ActivitySegmentCloseReason { duration, observationLimit, textLimit, byteLimit, captureBoundary };
BOOST_DESCRIBE_ENUM(ActivitySegmentCloseReason, duration, observationLimit, textLimit, byteLimit, captureBoundary)

/// The sentence shown for a close reason.
constexpr std::string_view description(ActivitySegmentCloseReason reason) {
  switch (reason) {
    case ActivitySegmentCloseReason::duration:
      return "Ten-minute segment boundary";
    case ActivitySegmentCloseReason::observationLimit:
      return "Segment closed at the observation limit";
    case ActivitySegmentCloseReason::textLimit:
      return "Segment closed at the text budget";
    case ActivitySegmentCloseReason::byteLimit:
      return "Segment closed at the byte budget";
    case ActivitySegmentCloseReason::captureBoundary:
      return "Capture paused, idle, or unavailable";
  }
  return "";
}

}  // namespace tessaryn
