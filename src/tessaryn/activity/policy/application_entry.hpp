#pragma once

#include <string>
#include <vector>

namespace tessaryn {

/// What an application's desktop entry says it is: the words that tell a keeper of secrets apart
/// whatever its identifier. Handed from the desktop to the capture policy; not stored.
struct ActivityApplicationEntry {
  std::string name{};
  std::string genericName{};
  std::string comment{};
  std::vector<std::string> keywords{};
  std::vector<std::string> categories{};

  bool operator==(const ActivityApplicationEntry&) const = default;
};

}  // namespace tessaryn
