#pragma once

#include <boost/describe.hpp>
#include <cstdint>
#include <optional>
#include <vector>

#include "tessaryn/activity/blocks/capture_diagnostics.hpp"

namespace tessaryn {

/// Measures the capture road without a desktop: a real visible-text scan and partition of
/// synthetic windows of 100, 1,000 and 10,000 text values, each part encoded as its event line.
/// "measure-visible-capture" answers with its measurements.
namespace ActivityCaptureBenchmark {

/// What one synthetic window cost and whether its text came through whole.
struct Measurement {
  std::int64_t visibleValues = 0;  ///< Text values in the window.
  std::int64_t characters = 0;     ///< Their characters.
  double scanMilliseconds = 0;
  double partitionMilliseconds = 0;
  std::int64_t parts = 0;         ///< Observation parts, one event line each.
  std::int64_t encodedBytes = 0;  ///< Bytes of those event lines, newlines included.
  ActivityCaptureDiagnostics scanDiagnostics;
  std::optional<std::int64_t> residentBytesAfterPartition;
  /// The parts' evidence, joined again, gives back every value exactly and in order.
  bool exactTextPreserved = false;

  bool operator==(const Measurement&) const = default;
};
BOOST_DESCRIBE_STRUCT(Measurement, (),
                      (visibleValues, characters, scanMilliseconds, partitionMilliseconds, parts, encodedBytes,
                       scanDiagnostics, residentBytesAfterPartition, exactTextPreserved))

/// The sizes of the synthetic windows, in text values.
inline constexpr std::int64_t windowSizes[] = {100, 1000, 10000};

/// Measures one synthetic window of `values` text values.
Measurement measure(std::int64_t values);

/// One measurement per size of `windowSizes`, in that order. Throws what the partition or the
/// encoder throws for a capture that cannot be carried.
std::vector<Measurement> run();

}  // namespace ActivityCaptureBenchmark
}  // namespace tessaryn
