#include "tessaryn/library/agents/agent_onboarding.hpp"

#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/os/bounded_read.hpp"

namespace tessaryn::AgentOnboarding {
namespace {

constexpr std::size_t largestGuideBytes = std::size_t{1} << 20;

}  // namespace

std::string setupGuide(const CoreResources& resources) {
  const auto guide = resources.file("agent-start", "md");
  if (!guide) throw TessarynError::configuration("The bundled agent setup guide is missing. Reinstall Tessaryn.");
  return readRegularFile(*guide, largestGuideBytes);
}

std::string shellQuoted(std::string_view text) {
  std::string quoted = "'";
  for (const char character : text) {
    if (character == '\'') {
      quoted += "'\\''";
    } else {
      quoted += character;
    }
  }
  quoted += '\'';
  return quoted;
}

std::string setupPrompt(const std::filesystem::path& executable) {
  const std::string tool = shellQuoted(executable.string());
  return "Set up Tessaryn for this agent on the Mac where Tessaryn is installed.\n"
         "Reuse an existing Tessaryn MCP connection if available. Otherwise run " +
         tool + " connect --guide and follow the bundled guide. Run " + tool +
         " connect --json to inspect setup and access status without reading history.\n"
         "With my authorization to configure this client, use connect --client codex or connect --client "
         "claude-code as appropriate. Other clients can use the returned mcpServers entry with local stdio.\n"
         "I choose transcript and Activity access separately in Tessaryn: tessaryn://connect. Do not enable "
         "access, capture, install add-ons, rebuild indexes, or read history as part of setup.\n"
         "Start a fresh agent session and verify an enabled source with its status tool. Report setup and live "
         "connection verification separately. A remote agent without access to this Mac cannot use this local "
         "connection.";
}

}  // namespace tessaryn::AgentOnboarding
