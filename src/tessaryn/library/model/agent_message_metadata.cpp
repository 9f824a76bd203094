#include "tessaryn/library/model/agent_message_metadata.hpp"

#include <string_view>

namespace tessaryn {
namespace {

constexpr std::string_view separator = " \u00B7 ";

std::string parentPart(const AgentMessageMetadata& metadata) {
  // Messages count from 1 for people.
  if (metadata.parentMessageIndex) return "Reply to message " + std::to_string(*metadata.parentMessageIndex + 1);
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
