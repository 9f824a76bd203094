#include "tessaryn/library/model/agent_chat_hierarchy.hpp"

#include <vector>

#include "tessaryn/foundation/json/value.hpp"

namespace tessaryn {
namespace {

// Session metadata is loose JSON: a key read "as an object" is an empty object unless it holds one,
// and a key read "as a string" is nothing unless it holds one.

const json::Value& emptyObject() {
  static const json::Value empty{json::Value::Object{}};
  return empty;
}

const json::Value& objectMember(const json::Value& value, std::string_view key) {
  const json::Value* member = value.find(key);
  return member && member->isObject() ? *member : emptyObject();
}

std::optional<std::string> stringMember(const json::Value& value, std::string_view key) {
  const json::Value* member = value.find(key);
  if (!member || !member->isString()) return std::nullopt;
  return member->asString();
}

bool hasMember(const json::Value& value, std::string_view key) { return value.find(key) != nullptr; }

std::optional<std::string> firstOf(std::optional<std::string>&& preferred, std::optional<std::string>&& fallback) {
  return preferred ? std::move(preferred) : std::move(fallback);
}

/// A string, or a list of strings joined with "/"; nothing for anything else.
std::optional<std::string> agentPath(const json::Value& threadSpawn) {
  const json::Value* path = threadSpawn.find("agent_path");
  if (!path) return std::nullopt;
  if (path->isString()) return path->asString();
  if (!path->isArray()) return std::nullopt;
  std::string joined;
  bool first = true;
  for (const json::Value& element : path->asArray()) {
    if (!element.isString()) return std::nullopt;
    if (!first) joined += '/';
    joined += element.asString();
    first = false;
  }
  return joined;
}

AgentChatHierarchy codexHierarchy(const json::Value& metadata) {
  const json::Value& source = objectMember(metadata, "source");
  const json::Value& subAgent = objectMember(source, "subAgent");
  const json::Value& threadSpawn = objectMember(subAgent, "thread_spawn");
  const auto other = stringMember(subAgent, "other");

  AgentChatHierarchy hierarchy;
  hierarchy.parentConversationID =
      firstOf(stringMember(threadSpawn, "parent_thread_id"), stringMember(metadata, "parentThreadId"));
  hierarchy.role = firstOf(stringMember(threadSpawn, "agent_role"), stringMember(metadata, "agentRole"));
  hierarchy.path = agentPath(threadSpawn);

  const bool isReview = other == "guardian" || other == "review" || hasMember(source, "subAgentReview");
  const bool isSubagent = !subAgent.asObject().empty() || hierarchy.parentConversationID.has_value();
  if (isReview)
    hierarchy.kind = AgentChatKind::internalReview;
  else if (isSubagent)
    hierarchy.kind = AgentChatKind::subagent;
  return hierarchy;
}

/// The names of a path, last first: the file, its folder and the folder above. Only the text is
/// taken apart; a name that the path does not reach is empty.
struct PathNames {
  std::string_view file;
  std::string_view folder;
  std::string_view grandfolder;
};

PathNames pathNames(std::string_view path) {
  std::vector<std::string_view> names;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    if (end > start) names.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  const auto nameAt = [&](std::size_t fromEnd) {
    return fromEnd < names.size() ? names[names.size() - 1 - fromEnd] : std::string_view();
  };
  return PathNames{nameAt(0), nameAt(1), nameAt(2)};
}

AgentChatHierarchy claudeCodeHierarchy(std::string_view externalID, std::string_view inputPath) {
  constexpr std::string_view subagentFolder = "subagents";
  constexpr std::string_view subagentMarker = "/subagent/";
  const PathNames names = pathNames(inputPath);
  const bool inSubagentFolder = names.folder == subagentFolder;
  if (!inSubagentFolder && !names.file.starts_with("agent-")) return AgentChatHierarchy{};
  // The session reader names a subagent file by its session, "/subagent/" and the file name.
  const std::string_view parent =
      inSubagentFolder ? names.grandfolder : externalID.substr(0, externalID.find(subagentMarker));
  AgentChatHierarchy hierarchy;
  hierarchy.kind = AgentChatKind::subagent;
  hierarchy.parentConversationID = std::string(parent);
  return hierarchy;
}

}  // namespace

AgentChatHierarchy AgentChatHierarchy::derive(AgentTranscriptProvider provider, std::string_view externalID,
                                              std::string_view inputPath, const json::Value& sessionMetadata) {
  switch (provider) {
    case AgentTranscriptProvider::codex:
      return codexHierarchy(sessionMetadata.isObject() ? sessionMetadata : emptyObject());
    case AgentTranscriptProvider::claudeCode:
      return claudeCodeHierarchy(externalID, inputPath);
    default:
      return AgentChatHierarchy{};
  }
}

}  // namespace tessaryn
