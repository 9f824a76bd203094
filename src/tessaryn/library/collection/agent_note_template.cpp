#include "tessaryn/library/collection/agent_note_template.hpp"

#include <string>

namespace tessaryn {

FolderDestination agentNoteDestination(AgentTranscriptProvider provider, const std::filesystem::path& folder,
                                       const TimeZone& timeZone, const Environment& environment, const Clock& clock) {
  const std::string identifier = "agent-" + std::string(rawValue(provider));
  FolderDestinationConfig config{.id = identifier,
                                 .path = folder.string(),
                                 .filenameTemplate = std::string(agentNoteFileName),
                                 .bodyTemplate = std::string(agentNoteTemplate)};
  return FolderDestination(std::move(config), timeZone, std::nullopt, std::nullopt, environment, clock);
}

}  // namespace tessaryn
