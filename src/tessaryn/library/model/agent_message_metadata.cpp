#include "tessaryn/library/model/agent_message_metadata.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace tessaryn {
namespace {

constexpr std::string_view separator = " \u00B7 ";

// Messages count from 1 for people. The index comes from a stored file, so the largest one must
// still count on rather than overflow.
std::string messageNumber(std::int64_t index) {
  if (index >= 0) return std::to_string(static_cast<std::uint64_t>(index) + 1);
  return std::to_string(index + 1);
}

std::string parentPart(const AgentMessageMetadata& metadata) {
  if (metadata.parentMessageIndex) return "Reply to message " + messageNumber(*metadata.parentMessageIndex);
  return metadata.parentID ? "Parent not included in export" : "Root message";
}

}  // namespace

std::string AgentMessageMetadata::displayDescription() const {
  std::string description = parentPart(*this);
  if (childIDs.size() > 1) {
    description += separator;
    description += std::to_string(childIDs.size()) + " branches";
  }
  if (selectedLeaf) {
    description += separator;
    description += "Selected endpoint in export";
  }
  return description;
}

}  // namespace tessaryn
