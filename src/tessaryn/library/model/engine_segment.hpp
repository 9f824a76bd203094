#pragma once

#include <boost/describe.hpp>
#include <optional>
#include <string>
#include <vector>

namespace tessaryn {

/// One word of engine output, in seconds from the start of the track file.
struct WordTiming {
  std::string text;
  double start = 0;
  double end = 0;

  bool operator==(const WordTiming&) const = default;
};
BOOST_DESCRIBE_STRUCT(WordTiming, (), (text, start, end))

/// One passage as a transcription engine returns it for one track file; times are seconds from the
/// start of that file.
struct EngineSegment {
  double start = 0;
  double end = 0;
  std::string text;
  std::optional<double> confidence;
  std::optional<std::vector<WordTiming>> words;

  bool operator==(const EngineSegment&) const = default;
};
BOOST_DESCRIBE_STRUCT(EngineSegment, (), (start, end, text, confidence, words))

}  // namespace tessaryn
