#pragma once

#include <boost/describe.hpp>
#include <optional>
#include <string>
#include <vector>

#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/foundation/core/uuid.hpp"

namespace tessaryn {

/// One voice embedding kept by a voice profile, with where it came from. Records added by learning
/// hold unit-length vectors; records of the old stored form are kept as found.
struct SpeakerEmbeddingRecord {
  std::vector<float> vector;
  std::optional<Uuid> sourceTranscriptID;            ///< The recording whose audio gave the sample.
  std::optional<std::string> sourceTranscriptTitle;  ///< Its title when the sample was learned.
  Date learnedAt;
  /// The teaching act that added the sample (a passage review, a review clip, a voice setup);
  /// absent for samples learned automatically.
  std::optional<Uuid> enrollmentID;

  bool operator==(const SpeakerEmbeddingRecord&) const = default;
};
BOOST_DESCRIBE_STRUCT(SpeakerEmbeddingRecord, (),
                      (vector, sourceTranscriptID, sourceTranscriptTitle, learnedAt, enrollmentID))

}  // namespace tessaryn
