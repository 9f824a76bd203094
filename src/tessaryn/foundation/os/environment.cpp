#include "tessaryn/foundation/os/environment.hpp"

#include <pwd.h>
#include <unistd.h>

#include <utility>
#include <vector>

#include "tessaryn/foundation/core/tessaryn_error.hpp"

namespace tessaryn {
namespace {

constexpr std::size_t accountBufferSize = 16384;

std::optional<std::filesystem::path> homeOfAccount() {
  std::vector<char> buffer(accountBufferSize);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return std::nullopt;
  if (!found->pw_dir || found->pw_dir[0] != '/') return std::nullopt;
  return std::filesystem::path(found->pw_dir);
}

}  // namespace

Environment Environment::ofProcess() { return Environment(currentProcessEnvironment(), std::nullopt, true); }

Environment Environment::fromVariables(Variables variables, std::optional<std::filesystem::path> accountHome) {
  return Environment(std::move(variables), std::move(accountHome), false);
}

Environment::Environment(Variables variables, std::optional<std::filesystem::path> accountHome,
                         bool usesAccountDatabase)
    : variables_(std::move(variables)),
      accountHome_(std::move(accountHome)),
      usesAccountDatabase_(usesAccountDatabase) {}

std::optional<std::string> Environment::value(std::string_view name) const {
  const auto found = variables_.find(name);
  if (found == variables_.end()) return std::nullopt;
  return found->second;
}

std::optional<std::string> Environment::nonEmptyValue(std::string_view name) const {
  auto text = value(name);
  if (text && text->empty()) return std::nullopt;
  return text;
}

std::optional<std::filesystem::path> Environment::absolutePath(std::string_view name) const {
  const auto text = nonEmptyValue(name);
  if (!text || text->front() != '/') return std::nullopt;
  return std::filesystem::path(*text);
}

std::filesystem::path Environment::homeFolder() const {
  if (auto home = absolutePath("HOME")) return *home;
  if (accountHome_) return *accountHome_;
  if (usesAccountDatabase_) {
    if (auto home = homeOfAccount()) return *home;
  }
  throw TessarynError::configuration("The home folder could not be determined. Set HOME to an absolute path.");
}

}  // namespace tessaryn
