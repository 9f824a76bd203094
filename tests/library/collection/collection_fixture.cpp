#include "collection_fixture.hpp"

#include <fmt/format.h>

#include "tessaryn/library/store/json_file_store.hpp"

namespace tessaryn::testing {

CollectionFixture::CollectionFixture() {
  std::filesystem::create_directories(input);
  std::filesystem::create_directories(notes);
}

AgentCollectionOptions CollectionFixture::options() const {
  AgentCollectionOptions options;
  options.space = &space;
  options.environment = Environment::fromVariables({{"HOME", home.path().string()}});
  options.timeZone = TimeZone::utc();
  return options;
}

AgentTranscriptSource CollectionFixture::source(AgentTranscriptProvider provider) const {
  return {.provider = provider,
          .inputPath = input.string(),
          .destinationPath = notes.string(),
          .enabled = true,
          .storage = std::nullopt};
}

AgentCollectionReport CollectionFixture::collect(const std::vector<AgentTranscriptSource>& sources) const {
  AgentTranscriptCollector collector(options());
  return collector.collect({.sources = sources, .enabled = true, .intervalMinutes = 60}, store);
}

ArchiveManifest CollectionFixture::manifest() const {
  return ArchiveManifest::load(store / "agent-imports" / "manifest.json");
}

Transcript CollectionFixture::transcript(const Uuid& id) const { return JSONFileStore(store).load(id); }

AgentArchiveEntry CollectionFixture::row(const std::string& externalID) const {
  const ArchiveManifest rows = manifest();
  for (const auto& row : rows.rows()) {
    if (row.externalID == externalID) return row;
  }
  throw std::runtime_error("no row for " + externalID);
}

std::filesystem::path notePath(const AgentArchiveEntry& row) { return row.exportedLocation.value_or(""); }

AgentChatHierarchy hierarchyOf(const AgentArchiveEntry& row) { return row.hierarchy.value_or(AgentChatHierarchy()); }

AgentTranscriptProvenance provenanceOf(const Transcript& transcript) {
  return transcript.agentProvenance.value_or(AgentTranscriptProvenance());
}

std::string sessionFile(const std::string& session, int count, const std::string& topic) {
  std::string file;
  for (int line = 0; line < count; ++line) {
    file += sessionLine(session, line % 2 == 0 ? "user" : "assistant", fmt::format("{} message {}", topic, line));
  }
  return file;
}

}  // namespace tessaryn::testing
