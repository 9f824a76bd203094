#include "tessaryn/library/model/agent_transcript_source.hpp"

namespace tessaryn {

std::vector<std::string> providerNames(const std::vector<AgentTranscriptSource>& sources) {
  std::vector<std::string> names;
  names.reserve(sources.size());
  for (const AgentTranscriptSource& source : sources) names.emplace_back(rawValue(source.provider));
  return names;
}

}  // namespace tessaryn
