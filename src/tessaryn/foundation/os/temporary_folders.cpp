#include "tessaryn/foundation/os/temporary_folders.hpp"

#include <optional>
#include <system_error>

#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/os/private_folders.hpp"
#include "tessaryn/foundation/os/support_folders.hpp"

namespace tessaryn {
namespace {

constexpr std::string_view fallbackFolderName = "temporary";

// The variables that may name a private temporary folder, in order of preference.
constexpr std::string_view candidateVariables[] = {"XDG_RUNTIME_DIR", "TMPDIR"};

std::optional<std::filesystem::path> privateFolderNamedBy(const Environment& environment, std::string_view name) {
  auto folder = environment.absolutePath(name);
  if (folder && isPrivateFolder(*folder)) return folder;
  return std::nullopt;
}

}  // namespace

std::filesystem::path privateTemporaryDirectory(const Environment& environment) {
  for (const auto name : candidateVariables) {
    if (auto folder = privateFolderNamedBy(environment, name)) return *folder;
  }
  const auto fallback = productSupportFolder(environment) / std::string(fallbackFolderName);
  createPrivateFolders(fallback);
  if (!isPrivateFolder(fallback)) {
    throw TessarynError::configuration("The temporary folder is not private to this user: " + fallback.string());
  }
  return fallback;
}

std::string temporaryFolderName(std::string_view purpose, const Uuid& id) {
  return "tessaryn-" + std::string(purpose) + "-" + id.text();
}

PrivateTemporaryFolder::PrivateTemporaryFolder(std::string_view purpose, const Environment& environment)
    : path_(privateTemporaryDirectory(environment) / temporaryFolderName(purpose, Uuid::random())) {
  createPrivateFolder(path_);
}

PrivateTemporaryFolder::~PrivateTemporaryFolder() {
  // The folder is private, so nobody else can have swapped what is inside for a link; remove_all
  // removes links themselves and never follows them.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace tessaryn
