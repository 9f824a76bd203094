#include "tessaryn/library/agents/agent_setup_link.hpp"

#include "tessaryn/foundation/text/url.hpp"

namespace tessaryn {
namespace {

bool hasOnlySchemeAndHost(const Url& url) {
  return url.scheme() == "tessaryn" && url.host() == "connect" && url.encodedPath().empty() && !url.user() &&
         !url.password() && !url.port() && !url.fragment();
}

}  // namespace

std::string AgentSetupLink::urlString() const {
  std::string text(generalLink);
  if (client) {
    text += "?client=";
    text += linkValue(*client);
  }
  return text;
}

std::optional<AgentSetupLink> AgentSetupLink::parse(std::string_view text) {
  const auto url = Url::parse(text);
  if (!url || !hasOnlySchemeAndHost(*url)) return std::nullopt;
  const auto items = url->queryItems();
  if (!items) return AgentSetupLink{};
  if (items->size() != 1) return std::nullopt;
  const auto& item = items->front();
  if (item.name != "client" || !item.value) return std::nullopt;
  const auto named = clientForLinkValue(*item.value);
  if (!named) return std::nullopt;
  return AgentSetupLink{named};
}

std::string_view AgentSetupLink::linkValue(TranscriptMCPClient client) {
  return client == TranscriptMCPClient::claudeCode ? "claude-code" : "codex";
}

std::optional<TranscriptMCPClient> AgentSetupLink::clientForLinkValue(std::string_view linkValue) {
  for (const auto candidate : TranscriptMCPClients::all) {
    if (AgentSetupLink::linkValue(candidate) == linkValue) return candidate;
  }
  return std::nullopt;
}

}  // namespace tessaryn
