#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tessaryn/library/agents/transcript_mcp_client.hpp"

namespace tessaryn {

/// A setup link "tessaryn://connect", which the desktop application opens to connect an agent
/// client: in general, or for one client with "?client=codex" or "?client=claude-code".
struct AgentSetupLink {
  std::optional<TranscriptMCPClient> client;

  static constexpr std::string_view generalLink = "tessaryn://connect";

  /// The link's text: the general link, or it followed by "?client=" and the client's link word.
  std::string urlString() const;

  /// The link that `url` is, or nothing: exactly the scheme "tessaryn" and host "connect", no path,
  /// user, password, port or fragment, and either no query at all or exactly one item "client" whose
  /// percent-decoded value is a link word. Letter case counts everywhere.
  static std::optional<AgentSetupLink> parse(std::string_view url);

  /// "claude-code" or "codex".
  static std::string_view linkValue(TranscriptMCPClient client);
  static std::optional<TranscriptMCPClient> clientForLinkValue(std::string_view linkValue);

  bool operator==(const AgentSetupLink&) const = default;
};

}  // namespace tessaryn
