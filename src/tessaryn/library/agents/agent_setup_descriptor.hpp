#pragma once

#include <boost/describe.hpp>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace tessaryn {

/// How an agent client starts the MCP server: the product's command-line tool with "search" "mcp",
/// over standard input and output. Both keys are required.
struct AgentSetupServer {
  std::string command;
  std::vector<std::string> args;

  static AgentSetupServer forCommand(std::string command);

  bool operator==(const AgentSetupServer&) const = default;
};
BOOST_DESCRIBE_STRUCT(AgentSetupServer, (), (command, args))

/// What a client needs to add the local, read-only server to its own configuration. Every key is
/// required.
struct AgentSetupDescriptor {
  std::int64_t version = 1;
  std::string transport = "stdio";
  bool localOnly = true;
  bool readOnly = true;
  std::map<std::string, AgentSetupServer> mcpServers;  ///< One entry, "tessaryn".
  bool transcriptAccessEnabled = false;
  bool activityAccessEnabled = false;
  std::string setupURL = "tessaryn://connect";

  static AgentSetupDescriptor forExecutable(const std::filesystem::path& executable, bool transcriptAccessEnabled,
                                            bool activityAccessEnabled);

  bool operator==(const AgentSetupDescriptor&) const = default;
};
BOOST_DESCRIBE_STRUCT(AgentSetupDescriptor, (),
                      (version, transport, localOnly, readOnly, mcpServers, transcriptAccessEnabled,
                       activityAccessEnabled, setupURL))

}  // namespace tessaryn
