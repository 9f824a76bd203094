#pragma once

#include <cstddef>
#include <cstdint>

namespace tessaryn::json {

/// How a `Date` is written and read.
enum class DateForm : std::uint8_t {
  /// "2024-05-01T12:34:56.789Z": UTC with milliseconds; read with or without the fraction.
  iso8601,
  /// A number of seconds since 2001-01-01T00:00:00Z, the plain form of caches and checkpoints.
  secondsSinceReference,
};

/// What an outside document may cost before it is refused. Memory spent on decoding grows with
/// the size of the text, never beyond it by more than a constant factor.
struct Limits {
  std::size_t maximumDepth = 512;
  /// The largest reply any peer of this system may send; callers with a smaller bound pass it.
  std::size_t maximumBytes = std::size_t{256} * 1024 * 1024;
};

struct EncodingOptions {
  /// Two-space indentation and one member to a line; otherwise one line without spaces.
  bool pretty = false;
  /// "/" as "\/", the form every reader of the wire and of stored files has always seen.
  bool escapesSlashes = true;
  DateForm dates = DateForm::iso8601;
};

struct DecodingOptions {
  DateForm dates = DateForm::iso8601;
  Limits limits;
};

}  // namespace tessaryn::json
