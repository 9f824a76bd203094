#include "tessaryn/foundation/os/tilde_expansion.hpp"

#include <pwd.h>

#include <vector>

namespace tessaryn {
namespace {

constexpr std::size_t accountBufferSize = 16384;

// The home folder followed by the rest of the path, without a doubled slash when the home folder
// is the root or was written with a trailing slash.
std::string joined(const std::filesystem::path& home, std::string_view rest) {
  std::string text = home.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  if (text == "/" && !rest.empty()) return std::string(rest);
  return text + std::string(rest);
}

}  // namespace

std::optional<std::filesystem::path> accountHomeFolder(std::string_view user) {
  const std::string name(user);
  std::vector<char> buffer(accountBufferSize);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return std::nullopt;
  if (!found->pw_dir || found->pw_dir[0] != '/') return std::nullopt;
  return std::filesystem::path(found->pw_dir);
}

std::string expandingTilde(std::string_view path, const Environment& environment, const AccountHomeLookup& lookup) {
  if (!path.starts_with('~')) return std::string(path);
  const auto slash = path.find('/');
  const std::string_view user = path.substr(1, slash == std::string_view::npos ? std::string_view::npos : slash - 1);
  const std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash);
  if (user.empty()) return joined(environment.homeFolder(), rest);
  const auto home = lookup(user);
  return home ? joined(*home, rest) : std::string(path);
}

}  // namespace tessaryn
