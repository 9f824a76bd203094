#include "support/library/search_store_fixture.hpp"

#include <stdexcept>
#include <utility>

#include "support/temporary_folder.hpp"
#include "tessaryn/foundation/json/tessaryn_json.hpp"

namespace tessaryn::testing {

Uuid fixtureUuid(std::string_view text) {
  const auto id = Uuid::parse(text);
  if (!id) throw std::invalid_argument("not a UUID");
  return *id;
}

Transcript transcriptOfPassages(const Uuid& id, std::string title, const std::vector<std::string>& passages) {
  Transcript transcript;
  transcript.id = id;
  transcript.title = std::move(title);
  transcript.startedAt = Date::fromSecondsSince1970(1'780'000'000);
  transcript.createdAt = transcript.startedAt;
  transcript.updatedAt = transcript.startedAt;
  for (const auto& text : passages) {
    Segment segment;
    segment.text = text;
    transcript.segments.push_back(std::move(segment));
  }
  return transcript;
}

void storeTranscript(const std::filesystem::path& storeRoot, const Transcript& transcript) {
  writeFixtureFile(storeRoot / "transcripts" / (transcript.id.text() + ".json"), TessarynJSON::encode(transcript));
}

}  // namespace tessaryn::testing
