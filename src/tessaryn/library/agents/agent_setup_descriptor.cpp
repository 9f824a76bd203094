#include "tessaryn/library/agents/agent_setup_descriptor.hpp"

#include <utility>

namespace tessaryn {

AgentSetupServer AgentSetupServer::forCommand(std::string command) {
  return AgentSetupServer{std::move(command), {"search", "mcp"}};
}

AgentSetupDescriptor AgentSetupDescriptor::forExecutable(const std::filesystem::path& executable,
                                                         bool transcriptAccessEnabled, bool activityAccessEnabled) {
  AgentSetupDescriptor descriptor;
  descriptor.mcpServers.emplace("tessaryn", AgentSetupServer::forCommand(executable.string()));
  descriptor.transcriptAccessEnabled = transcriptAccessEnabled;
  descriptor.activityAccessEnabled = activityAccessEnabled;
  return descriptor;
}

}  // namespace tessaryn
