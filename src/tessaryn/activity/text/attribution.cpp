#include "tessaryn/activity/text/attribution.hpp"

namespace tessaryn::ActivityAttribution {
namespace {

constexpr std::array<std::string_view, 2> lowercasedPrefixes{"captured statement: ", "the document states that "};

}  // namespace

std::string_view withoutFirstOf(std::string_view text, std::span<const std::string_view> prefixes) {
  for (const std::string_view prefix : prefixes) {
    if (text.starts_with(prefix)) return text.substr(prefix.size());
  }
  return text;
}

std::string_view withoutLowercasedPrefixes(std::string_view lowered) {
  for (const std::string_view prefix : lowercasedPrefixes) {
    if (lowered.starts_with(prefix)) lowered.remove_prefix(prefix.size());
  }
  return lowered;
}

}  // namespace tessaryn::ActivityAttribution
