#include "tessaryn/library/config/support_folder_migration.hpp"

#include <string_view>
#include <utility>
#include <vector>

#include "tessaryn/foundation/core/describe.hpp"
#include "tessaryn/foundation/json/tessaryn_json.hpp"
#include "tessaryn/foundation/json/value.hpp"
#include "tessaryn/foundation/os/move_without_replacing.hpp"
#include "tessaryn/foundation/os/support_folders.hpp"
#include "tessaryn/library/config/app_config.hpp"
#include "tessaryn/library/config/settings_file.hpp"

namespace tessaryn::SupportFolderMigration {
namespace {

constexpr std::string_view settingsFileName = "config.json";

// One old folder path and the new one that takes its place.
struct Replacement {
  std::string from;
  std::string to;
};

// What a rewrite of the settings did; `failure` is set when the file is there but its paths could
// not be brought along.
struct Rewrite {
  std::int64_t count = 0;
  std::optional<std::string> failure;
};

// A folder that cannot be looked at may hold everything: its error is the migration's, never a
// sign that there is nothing to move.
bool isFolder(const std::filesystem::path& path) { return std::filesystem::is_directory(path); }

std::string withoutTrailingSlashes(std::string text) {
  while (text.size() > 1 && text.ends_with('/')) text.pop_back();
  return text;
}

// `path` written from the home folder: "~" followed by the rest of the path.
std::optional<std::string> homeRelativeForm(const std::string& path, const std::string& home) {
  if (path == home) return "~";
  if (path.starts_with(home + "/")) return "~" + path.substr(home.size());
  return std::nullopt;
}

std::optional<std::string> homeFolderText(const Environment& environment) {
  try {
    return withoutTrailingSlashes(environment.homeFolder().string());
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Stored paths may be written with a leading "~" (a load expands it), so both forms are tried.
std::vector<Replacement> replacementsOf(const std::filesystem::path& legacy, const std::filesystem::path& product,
                                        const Environment& environment) {
  const auto from = withoutTrailingSlashes(legacy.string());
  const auto to = withoutTrailingSlashes(product.string());
  std::vector<Replacement> replacements{{from, to}};
  if (const auto home = homeFolderText(environment)) {
    auto tildeFrom = homeRelativeForm(from, *home);
    auto tildeTo = homeRelativeForm(to, *home);
    if (tildeFrom && tildeTo) replacements.push_back({std::move(*tildeFrom), std::move(*tildeTo)});
  }
  return replacements;
}

// `text` rewritten by the first replacement whose folder is the whole text or begins it, then "/".
std::optional<std::string> rewritten(const std::string& text, const std::vector<Replacement>& replacements) {
  for (const auto& replacement : replacements) {
    if (text == replacement.from) return replacement.to;
    if (text.starts_with(replacement.from + "/")) return replacement.to + text.substr(replacement.from.size());
  }
  return std::nullopt;
}

// Rewrites every text value at every depth; object keys are never touched.
std::int64_t rewriteValues(json::Value& value, const std::vector<Replacement>& replacements) {
  std::int64_t count = 0;
  if (value.isString()) {
    if (auto replaced = rewritten(value.asString(), replacements)) {
      value = json::Value(std::move(*replaced));
      ++count;
    }
  } else if (value.isArray()) {
    for (auto& element : value.asArray()) count += rewriteValues(element, replacements);
  } else if (value.isObject()) {
    for (auto& [key, member] : value.asObject()) count += rewriteValues(member, replacements);
  }
  return count;
}

Rewrite rewriteSettings(const std::filesystem::path& folder, const std::filesystem::path& legacy,
                        const std::filesystem::path& product, const Environment& environment) {
  const auto file = folder / settingsFileName;
  try {
    const auto text = SettingsFile::read(file, AppConfig::maximumFileBytes);
    if (!text) return {};
    auto document = json::parse(*text);
    if (document.isNull()) return {};
    const auto count = rewriteValues(document, replacementsOf(legacy, product, environment));
    // Only an object or an array is a settings document; anything else is left for the load to refuse.
    if (count == 0 || !(document.isObject() || document.isArray())) return {};
    SettingsFile::write(file, TessarynJSON::encode(document));
    return {count, std::nullopt};
  } catch (const std::exception& error) {
    return {0, describe(error)};
  }
}

std::string bothFoldersWarning(const std::filesystem::path& legacy, const std::filesystem::path& product) {
  return "Both " + legacy.string() + " and " + product.string() + " exist. Nothing was moved. " + "Tessaryn is using " +
         product.filename().string() + "; move anything you still need " + "out of " + legacy.filename().string() +
         " by hand.";
}

// A reason from elsewhere, ended with a full stop so that another sentence can follow it.
std::string asSentence(std::string reason) {
  if (!reason.ends_with('.')) reason += '.';
  return reason;
}

std::string unrewrittenPathsWarning(const std::filesystem::path& product, const std::string& reason) {
  return "The support folder was moved to " + product.string() +
         ", but the folder paths in its config.json could not be updated: " + asSentence(reason) +
         " Check the transcript store and export folders in the settings.";
}

}  // namespace

Outcome migrateIfNeeded(const Environment& environment) {
  const auto legacy = legacySupportFolder(environment);
  const auto product = productSupportFolder(environment);
  try {
    return migrate(legacy, product, environment);
  } catch (const std::exception& error) {
    return {false, 0, "Could not move the support folder to " + product.string() + ": " + describe(error)};
  }
}

Outcome migrate(const std::filesystem::path& legacy, const std::filesystem::path& product,
                const Environment& environment) {
  if (!isFolder(legacy)) return {};
  if (isFolder(product)) return {false, 0, bothFoldersWarning(legacy, product)};

  std::filesystem::create_directories(product.parent_path());
  moveWithoutReplacing(legacy, product);
  // The move stands whatever happens to the settings: the folder is in its new place either way.
  const auto rewrite = rewriteSettings(product, legacy, product, environment);
  if (rewrite.failure) return {true, 0, unrewrittenPathsWarning(product, *rewrite.failure)};
  return {true, rewrite.count, std::nullopt};
}

std::int64_t rewriteConfigPaths(const std::filesystem::path& folder, const std::filesystem::path& legacy,
                                const std::filesystem::path& product, const Environment& environment) {
  return rewriteSettings(folder, legacy, product, environment).count;
}

}  // namespace tessaryn::SupportFolderMigration
