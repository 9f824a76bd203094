#include "tessaryn/library/agents/agent_skill_installer.hpp"

#include <sys/stat.h>

#include <set>
#include <system_error>

#include "tessaryn/foundation/core/bytes.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/core/uuid.hpp"
#include "tessaryn/foundation/json/coding.hpp"
#include "tessaryn/foundation/json/tessaryn_json.hpp"
#include "tessaryn/foundation/os/atomic_write.hpp"
#include "tessaryn/foundation/os/bounded_read.hpp"
#include "tessaryn/foundation/os/exclusive_create.hpp"
#include "tessaryn/foundation/os/private_folders.hpp"
#include "tessaryn/foundation/os/support_folders.hpp"

namespace tessaryn::AgentSkillInstaller {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view skillFileName = "SKILL.md";
constexpr std::string_view receiptFileName = ".tessaryn-managed.json";
constexpr std::size_t largestResourceBytes = largestManagedFileBytes;
// The receipt holds the largest skill as Base64 (four characters for every three bytes) with its
// owner around it, so its own limit is that much larger.
constexpr std::size_t receiptOverheadBytes = 256;
constexpr std::size_t largestReceiptBytes = (largestManagedFileBytes + 2) / 3 * 4 + receiptOverheadBytes;

// What the installer wrote, kept beside the skill.
struct Receipt {
  std::string owner;
  Bytes content;
};
BOOST_DESCRIBE_STRUCT(Receipt, (), (owner, content))

TessarynError userManaged(const fs::path& folder) {
  return TessarynError::configuration("The skill at " + folder.string() +
                                      " is user-managed, edited, or redirected. It was preserved. Move it aside "
                                      "before reconnecting, or keep the existing MCP connection.");
}

// Whether `folder` lies strictly below `home`, compared by text after "." and ".." are resolved.
bool isInside(const fs::path& folder, const fs::path& home) {
  std::string prefix = home.lexically_normal().string();
  if (!prefix.ends_with('/')) prefix += '/';
  return folder.lexically_normal().string().starts_with(prefix);
}

// A managed file: regular, one link, within the limit. Anything else is not the installer's.
void requireManagedFile(const fs::path& file, const fs::path& folder, std::size_t largestBytes) {
  struct stat info{};
  if (::lstat(file.c_str(), &info) != 0) throw std::system_error(errno, std::generic_category(), file.string());
  if (!S_ISREG(info.st_mode) || info.st_nlink != 1 || info.st_size > static_cast<off_t>(largestBytes)) {
    throw userManaged(folder);
  }
}

std::string readManagedFile(const fs::path& file, std::size_t largestBytes = largestManagedFileBytes) {
  return readRegularFile(file, largestBytes, LinkPolicy::refuse);
}

fs::path backupFolder(const Environment& environment) {
  return productSupportFolder(environment) / "client-skill-backups";
}

void backUp(const fs::path& skillFile, TranscriptMCPClient client, const Environment& environment) {
  const fs::path backups = backupFolder(environment);
  const fs::path home = environment.homeFolder();
  ensureNotRedirected(backups, isInside(backups, home) ? home : applicationSupportDirectory(environment));
  createPrivateFolders(backups);
  const fs::path backup =
      backups / (std::string(TranscriptMCPClients::rawText(client)) + "-" + Uuid::random().text() + ".md");
  writeNewFile(backup, readManagedFile(skillFile));
}

}  // namespace

std::string skillResource(const CoreResources& resources) {
  const auto skill = resources.file("SKILL", "md", skillName);
  if (!skill) throw TessarynError::configuration("The bundled Tessaryn skill is missing. Reinstall Tessaryn.");
  return readRegularFile(*skill, largestResourceBytes);
}

fs::path skillDirectory(TranscriptMCPClient client, const fs::path& home) {
  const fs::path skills = client == TranscriptMCPClient::codex ? ".agents/skills" : ".claude/skills";
  return home / skills / skillName;
}

void ensureNotRedirected(const fs::path& folder, const fs::path& home) {
  if (!isInside(folder, home)) throw userManaged(folder);
  const fs::path base = home.lexically_normal();
  for (fs::path step = folder.lexically_normal(); isInside(step, base); step = step.parent_path()) {
    struct stat info{};
    if (::lstat(step.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) throw userManaged(folder);
    if (step == step.parent_path()) break;  // the root, its own parent, is the last step
  }
}

Change plannedChange(TranscriptMCPClient client, const fs::path& home, std::string_view skill) {
  const fs::path folder = skillDirectory(client, home);
  ensureNotRedirected(folder, home);
  struct stat info{};
  if (::lstat(folder.c_str(), &info) != 0) return Change::installed;

  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  if (names.empty()) return Change::installed;
  if (names != std::set<std::string>{std::string(skillFileName), std::string(receiptFileName)}) {
    throw userManaged(folder);
  }

  const fs::path skillFile = folder / skillFileName;
  const fs::path receiptFile = folder / receiptFileName;
  requireManagedFile(skillFile, folder, largestManagedFileBytes);
  requireManagedFile(receiptFile, folder, largestReceiptBytes);
  Receipt receipt;
  try {
    receipt = TessarynJSON::decode<Receipt>(readManagedFile(receiptFile, largestReceiptBytes));
  } catch (const std::exception&) {
    throw userManaged(folder);
  }
  if (receipt.owner != skillName) throw userManaged(folder);
  if (readManagedFile(skillFile) != receipt.content.view()) throw userManaged(folder);
  return receipt.content.view() == skill ? Change::unchanged : Change::updated;
}

Result install(TranscriptMCPClient client, const Environment& environment, const std::optional<std::string>& skill,
               const CoreResources& resources) {
  const std::string text = skill ? *skill : skillResource(resources);
  const fs::path home = environment.homeFolder();
  const Change state = plannedChange(client, home, text);
  const fs::path folder = skillDirectory(client, home);
  const fs::path file = folder / skillFileName;
  if (state == Change::unchanged) return {state, file};

  if (state == Change::updated) backUp(file, client, environment);
  createPrivateFolders(folder);
  // Whatever changed since the first look is refused rather than overwritten.
  if (plannedChange(client, home, text) != state) throw userManaged(folder);

  if (state == Change::installed) {
    writeNewFile(file, text);
  } else {
    writeFileAtomically(file, text);
  }
  writeFileAtomically(folder / receiptFileName, json::encode(Receipt{std::string(skillName), Bytes(text)}));
  return {state, file};
}

}  // namespace tessaryn::AgentSkillInstaller
