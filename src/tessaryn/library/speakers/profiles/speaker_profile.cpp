#include "tessaryn/library/speakers/profiles/speaker_profile.hpp"

#include <algorithm>
#include <utility>

#include "tessaryn/foundation/core/checked_number.hpp"
#include "tessaryn/foundation/json/coding.hpp"
#include "tessaryn/foundation/text/case_mapping.hpp"
#include "tessaryn/foundation/text/white_space.hpp"
#include "tessaryn/library/speakers/profiles/voice_vector.hpp"

namespace tessaryn {
namespace {

// The stored document, with "embeddings" left untyped so that the old form can be tried after the
// current one.
struct StoredProfile {
  Uuid id;
  std::string name;
  json::Value embeddings;
  std::int64_t meetingCount = 0;
  Date updatedAt;
};
BOOST_DESCRIBE_STRUCT(StoredProfile, (), (id, name, embeddings, meetingCount, updatedAt))

std::vector<SpeakerEmbeddingRecord> recordsOfOldForm(const json::Value& embeddings, Date updatedAt) {
  std::vector<SpeakerEmbeddingRecord> records;
  for (auto& vector : json::fromValue<std::vector<std::vector<float>>>(embeddings)) {
    records.push_back(SpeakerEmbeddingRecord{std::move(vector), std::nullopt, std::nullopt, updatedAt, std::nullopt});
  }
  return records;
}

std::vector<SpeakerEmbeddingRecord> readRecords(const json::Value& embeddings, Date updatedAt) {
  try {
    return json::fromValue<std::vector<SpeakerEmbeddingRecord>>(embeddings);
  } catch (const json::DecodingError&) {
    // The error of the old form is the one reported when neither reads.
    return recordsOfOldForm(embeddings, updatedAt);
  }
}

void dropOldestBeyondLimit(std::vector<SpeakerEmbeddingRecord>& records) {
  if (records.size() <= SpeakerProfile::maximumEmbeddingCount) return;
  const auto excess = static_cast<std::ptrdiff_t>(records.size() - SpeakerProfile::maximumEmbeddingCount);
  records.erase(records.begin(), records.begin() + excess);
}

std::int64_t oneFewer(std::int64_t count) {
  return std::max<std::int64_t>(0, saturatingSubtract<std::int64_t>(count, 1));
}

bool hasRecordOf(const std::vector<SpeakerEmbeddingRecord>& records, const std::optional<Uuid>& transcriptID) {
  return std::ranges::any_of(records, [&](const auto& record) { return record.sourceTranscriptID == transcriptID; });
}

}  // namespace

SpeakerProfile SpeakerProfile::created(std::string_view name, Date now) {
  return SpeakerProfile{Uuid::random(), std::string(trimmed(name)), {}, 0, now};
}

bool SpeakerProfile::learn(std::span<const float> vector, const std::optional<Uuid>& sourceTranscriptID,
                           const std::optional<std::string>& sourceTranscriptTitle, Date learnedAt) {
  auto unit = SpeakerMatcher::normalized(vector);
  if (!unit) return false;
  embeddings.push_back(
      SpeakerEmbeddingRecord{std::move(*unit), sourceTranscriptID, sourceTranscriptTitle, learnedAt, std::nullopt});
  dropOldestBeyondLimit(embeddings);
  meetingCount = saturatingAdd<std::int64_t>(meetingCount, 1);
  updatedAt = learnedAt;
  return true;
}

bool SpeakerProfile::learn(std::span<const float> vector, const Uuid& enrollmentID, const Uuid& sourceTranscriptID,
                           const std::optional<std::string>& sourceTranscriptTitle, Date learnedAt) {
  auto unit = SpeakerMatcher::normalized(vector);
  if (!unit) return false;
  const auto actTaken =
      std::ranges::any_of(embeddings, [&](const auto& record) { return record.enrollmentID == enrollmentID; });
  if (actTaken) return false;

  // The same sample learned automatically before: it becomes the act's sample.
  const auto earlier = std::ranges::find_if(embeddings, [&](const SpeakerEmbeddingRecord& record) {
    return record.sourceTranscriptID == sourceTranscriptID && !record.enrollmentID && record.vector == *unit;
  });
  if (earlier != embeddings.end()) {
    earlier->enrollmentID = enrollmentID;
    updatedAt = learnedAt;
    return true;
  }

  const bool recordingCounted = hasRecordOf(embeddings, sourceTranscriptID);
  embeddings.push_back(
      SpeakerEmbeddingRecord{std::move(*unit), sourceTranscriptID, sourceTranscriptTitle, learnedAt, enrollmentID});
  dropOldestBeyondLimit(embeddings);
  if (!recordingCounted) meetingCount = saturatingAdd<std::int64_t>(meetingCount, 1);
  updatedAt = learnedAt;
  return true;
}

void SpeakerProfile::merge(const SpeakerProfile& other) {
  std::vector<SpeakerEmbeddingRecord> joined = embeddings;
  joined.insert(joined.end(), other.embeddings.begin(), other.embeddings.end());
  std::ranges::stable_sort(joined, {}, &SpeakerEmbeddingRecord::learnedAt);
  dropOldestBeyondLimit(joined);
  embeddings = std::move(joined);
  meetingCount = saturatingAdd(meetingCount, other.meetingCount);
  updatedAt = updatedAt > other.updatedAt ? updatedAt : other.updatedAt;
}

std::size_t SpeakerProfile::forgetTranscript(const Uuid& transcriptID) {
  std::size_t removed = 0;
  std::int64_t automatic = 0;
  std::erase_if(embeddings, [&](const SpeakerEmbeddingRecord& record) {
    if (record.sourceTranscriptID != transcriptID) return false;
    ++removed;
    if (!record.enrollmentID) ++automatic;
    return true;
  });
  if (removed == 0) return 0;
  const std::int64_t decrement = std::max<std::int64_t>(1, automatic);
  meetingCount = std::max<std::int64_t>(0, saturatingSubtract(meetingCount, decrement));
  return removed;
}

bool SpeakerProfile::forgetEnrollment(const Uuid& enrollmentID, Date now) {
  const auto found =
      std::ranges::find_if(embeddings, [&](const auto& record) { return record.enrollmentID == enrollmentID; });
  if (found == embeddings.end()) return false;
  const std::optional<Uuid> source = found->sourceTranscriptID;
  embeddings.erase(found);
  if (source && !hasRecordOf(embeddings, source)) meetingCount = oneFewer(meetingCount);
  updatedAt = now;
  return true;
}

bool SpeakerProfile::forgetRecord(const SpeakerEmbeddingRecord& record, Date now) {
  if (record.enrollmentID) return forgetEnrollment(*record.enrollmentID, now);
  const auto found = std::ranges::find(embeddings, record);
  if (found == embeddings.end()) return false;
  const auto automaticOfSameRecording = std::ranges::count_if(embeddings, [&](const SpeakerEmbeddingRecord& other) {
    return other.sourceTranscriptID == record.sourceTranscriptID && !other.enrollmentID;
  });
  embeddings.erase(found);
  // The recording stays counted when this was its last automatic sample but a taught one remains.
  const bool recordingStillCounted =
      record.sourceTranscriptID && automaticOfSameRecording == 1 && hasRecordOf(embeddings, record.sourceTranscriptID);
  if (!recordingStillCounted) meetingCount = oneFewer(meetingCount);
  updatedAt = now;
  return true;
}

void writeJSON(json::Value& out, const SpeakerProfile& profile) {
  out = json::toValue(StoredProfile{profile.id, profile.name, json::toValue(profile.embeddings), profile.meetingCount,
                                    profile.updatedAt});
}

void readJSON(const json::Value& in, SpeakerProfile& profile) {
  auto stored = json::fromValue<StoredProfile>(in);
  profile = SpeakerProfile{stored.id, std::move(stored.name), readRecords(stored.embeddings, stored.updatedAt),
                           stored.meetingCount, stored.updatedAt};
}

std::string profileNameKey(std::string_view name) { return lowercased(trimmed(name)); }

}  // namespace tessaryn
