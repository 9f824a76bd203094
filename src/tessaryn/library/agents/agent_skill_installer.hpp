#pragma once

#include <boost/describe.hpp>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "tessaryn/foundation/os/environment.hpp"
#include "tessaryn/library/agents/transcript_mcp_client.hpp"
#include "tessaryn/library/search/core_resources.hpp"

/// Installs the agent skill "tessaryn-transcripts" into the skill folder of Claude Code
/// (~/.claude/skills) or Codex (~/.agents/skills), with a receipt of what was written beside it.
/// A later install replaces the skill only while the folder holds exactly what the installer wrote;
/// a folder that someone else made, edited or reached through a link is left alone and refused.
/// Replaced skills are kept in "client-skill-backups" of the product support folder, never deleted.
namespace tessaryn::AgentSkillInstaller {

inline constexpr std::string_view skillName = "tessaryn-transcripts";
/// The largest skill or receipt file that is still the installer's own.
inline constexpr std::size_t largestManagedFileBytes = 131072;

enum class Change { installed, updated, unchanged };
BOOST_DESCRIBE_ENUM(Change, installed, updated, unchanged)

struct Result {
  Change change = Change::installed;
  std::filesystem::path file;  ///< The installed "SKILL.md".

  bool operator==(const Result&) const = default;
};

/// The shipped skill text. Fails with "The bundled Tessaryn skill is missing. Reinstall Tessaryn."
std::string skillResource(const CoreResources& resources = CoreResources::standard());

/// The client's skill folder below `home`; nothing is touched.
std::filesystem::path skillDirectory(TranscriptMCPClient client, const std::filesystem::path& home);

/// Refuses (the user-managed sentence naming `folder`) unless `folder` lies below `home` and each of
/// its existing components below `home` is a real folder, not a link or a file.
void ensureNotRedirected(const std::filesystem::path& folder, const std::filesystem::path& home);

/// What an install of `skill` would do, reading only. Refuses a folder that is not the installer's
/// own: other entries than the skill and its receipt, a file that is not regular, over the limit
/// or with a second hard link, a receipt that does not read or names another owner, or a skill that
/// differs from its receipt.
Change plannedChange(TranscriptMCPClient client, const std::filesystem::path& home, std::string_view skill);

/// Installs `skill` (absent: the shipped one) for the client in the home folder of `environment`,
/// backing up an outdated own skill first. Refuses as `plannedChange` does, and when the folder
/// changed between the inspection and the write.
Result install(TranscriptMCPClient client, const Environment& environment,
               const std::optional<std::string>& skill = std::nullopt,
               const CoreResources& resources = CoreResources::standard());

}  // namespace tessaryn::AgentSkillInstaller
