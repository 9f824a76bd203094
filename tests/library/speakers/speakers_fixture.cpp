#include "speakers_fixture.hpp"

#include <cmath>

#include "support/error_message.hpp"
#include "support/temporary_folder.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"

namespace tessaryn::testing {

Date recordingStart() { return parseISO8601("2024-05-01T09:00:00.000Z").value_or(Date()); }

TrackInfo microphoneTrack(std::optional<std::string> fileName, double startOffset) {
  return TrackInfo{TrackKind::microphone, std::move(fileName), 600, startOffset};
}

TrackInfo systemTrack(std::optional<std::string> fileName, double startOffset) {
  return TrackInfo{TrackKind::systemAudio, std::move(fileName), 600, startOffset};
}

void writeTrackFiles(const std::filesystem::path& sessionFolder) {
  writeFixtureFile(sessionFolder / "mic.wav", "RIFF");
  writeFixtureFile(sessionFolder / "system.wav", "RIFF");
}

Transcript recording(std::vector<Segment> passages, std::vector<TrackInfo> tracks) {
  Transcript transcript;
  transcript.id = Uuid::random();
  transcript.title = "Weekly review";
  transcript.startedAt = recordingStart();
  transcript.endedAt = recordingStart() + 600;
  transcript.segments = std::move(passages);
  transcript.tracks = std::move(tracks);
  transcript.createdAt = recordingStart();
  transcript.updatedAt = recordingStart();
  return transcript;
}

std::vector<float> axis(std::initializer_list<std::size_t> positions, std::size_t size, float value) {
  std::vector<float> vector(size, 0);
  for (const std::size_t position : positions) vector[position] = value;
  return vector;
}

std::vector<float> atCosine(double cosine) {
  return {static_cast<float>(cosine), static_cast<float>(std::sqrt(1 - cosine * cosine)), 0, 0};
}

SpeakerProfile profileOf(const std::string& name, const std::vector<std::vector<float>>& vectors) {
  SpeakerProfile profile{Uuid::random(), name, {}, 0, recordingStart()};
  for (const auto& vector : vectors) profile.learn(vector, Uuid::random(), "Earlier meeting", recordingStart());
  return profile;
}

std::string refusalOf(const std::function<void()>& action) { return testing::errorMessageOf(action); }

}  // namespace tessaryn::testing
