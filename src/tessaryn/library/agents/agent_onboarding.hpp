#pragma once

#include <filesystem>
#include <string>

#include "tessaryn/library/search/core_resources.hpp"

/// The agent setup guide and the prompt that a user pastes into an agent so that it sets itself up.
namespace tessaryn::AgentOnboarding {

/// The guide "agent-start.md" of the core resources, as text. Fails with "The bundled agent setup
/// guide is missing. Reinstall Tessaryn." when it is absent, and with the file's error when it
/// cannot be read.
std::string setupGuide(const CoreResources& resources = CoreResources::standard());

/// Five lines for an agent, naming the command-line tool at `executable` quoted for a POSIX shell.
std::string setupPrompt(const std::filesystem::path& executable);

/// `text` between apostrophes, each apostrophe in it written as '\'' so that a shell reads it back.
std::string shellQuoted(std::string_view text);

}  // namespace tessaryn::AgentOnboarding
