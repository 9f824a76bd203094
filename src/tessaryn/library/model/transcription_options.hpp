#pragma once

#include <boost/describe.hpp>
#include <optional>
#include <string>
#include <vector>

namespace tessaryn {

/// The settings handed to an engine for one transcription. Resumable runs keep the options in their
/// identity and compare them, so this JSON form must not change.
struct TranscriptionOptions {
  std::optional<std::string> language;       ///< Absent leaves the choice to the engine.
  std::vector<std::string> vocabularyHints;  ///< Words and names to favour; required, may be empty.

  bool operator==(const TranscriptionOptions&) const = default;
};
BOOST_DESCRIBE_STRUCT(TranscriptionOptions, (), (language, vocabularyHints))

}  // namespace tessaryn
