#pragma once

#include <boost/describe.hpp>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/foundation/core/uuid.hpp"
#include "tessaryn/library/speakers/profiles/speaker_embedding_record.hpp"

namespace tessaryn::json {
class Value;
}

namespace tessaryn {

/// The saved voice of one named person: a short history of voice embeddings, oldest first, and the
/// number of recordings it was learned from.
///
/// Learning and merging keep at most `maximumEmbeddingCount` records. `meetingCount` never goes
/// below 0 through these operations and is held at the bounds of its type rather than wrapping. A
/// vector that cannot be normalised is refused by a false result and changes nothing.
///
/// Stored as one JSON document per profile. Reading also accepts the old form, in which
/// "embeddings" is a list of plain number lists: each becomes a record dated at `updatedAt`, its
/// vector taken as found.
struct SpeakerProfile {
  static constexpr std::size_t maximumEmbeddingCount = 10;

  Uuid id;
  std::string name;
  std::vector<SpeakerEmbeddingRecord> embeddings;  ///< Oldest first.
  std::int64_t meetingCount = 0;
  Date updatedAt;

  /// A profile not yet saved: a fresh id, the name trimmed, no records, counted in no recording.
  static SpeakerProfile created(std::string_view name, Date now);

  /// Appends a sample learned automatically from a recording, dropping the oldest record beyond
  /// the limit, and counts one more recording. False, changing nothing, when the vector cannot be
  /// normalised.
  bool learn(std::span<const float> vector, const std::optional<Uuid>& sourceTranscriptID,
             const std::optional<std::string>& sourceTranscriptTitle, Date learnedAt);

  /// Adds a sample taught by the user in the act `enrollmentID`; one act adds at most one sample.
  /// A sample of the same recording learned earlier without an act, bit for bit the same, is only
  /// given the act's id. A recording is counted once however many samples it gave. False, changing
  /// nothing, when the vector cannot be normalised or a record already carries the act's id.
  bool learn(std::span<const float> vector, const Uuid& enrollmentID, const Uuid& sourceTranscriptID,
             const std::optional<std::string>& sourceTranscriptTitle, Date learnedAt);

  /// Takes in the records of `other`, ordered by date and cut to the newest ten, and adds its
  /// count. Keeps this profile's id and name; takes the later change date.
  void merge(const SpeakerProfile& other);

  /// Removes every record learned from the recording and returns how many went. The count drops by
  /// the automatic samples removed, and by at least 1 when anything was removed.
  std::size_t forgetTranscript(const Uuid& transcriptID);

  /// Removes the record of one teaching act. False, changing nothing, when no record has its id.
  bool forgetEnrollment(const Uuid& enrollmentID, Date now);

  /// Removes the first record equal to `record` (or, for a taught one, the record of its act).
  bool forgetRecord(const SpeakerEmbeddingRecord& record, Date now);

  bool operator==(const SpeakerProfile&) const = default;
};
BOOST_DESCRIBE_STRUCT(SpeakerProfile, (), (id, name, embeddings, meetingCount, updatedAt))

void writeJSON(json::Value& out, const SpeakerProfile& profile);
void readJSON(const json::Value& in, SpeakerProfile& profile);

/// The form in which profile names are compared: trimmed of white space and line breaks, then lower
/// case. An empty key matches no profile.
std::string profileNameKey(std::string_view name);

}  // namespace tessaryn
