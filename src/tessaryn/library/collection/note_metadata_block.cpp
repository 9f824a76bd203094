// Belongs to agent_archive_metadata_updater.hpp: the metadata block of a note's front matter, applied or removed.

#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/json/activity_wire.hpp"
#include "tessaryn/foundation/text/utf8.hpp"
#include "tessaryn/library/collection/agent_archive_metadata_updater.hpp"

namespace tessaryn::AgentArchiveMetadataUpdater {
namespace {

constexpr std::string_view startMarker = "# tessaryn-agent-metadata:start\n";
constexpr std::string_view endMarker = "# tessaryn-agent-metadata:end\n";
constexpr std::string_view frontMatterOpening = "---\n";
constexpr std::string_view frontMatterClosing = "\n---\n";

TessarynError noFrontMatter() {
  return TessarynError::configuration("Note has no supported frontmatter. Its content was kept.");
}

std::string literal(std::string_view text) {
  try {
    return ActivityWire::encode(std::string(text));
  } catch (const std::exception&) {
    return "\"\"";
  }
}

std::string kindName(AgentChatKind kind) {
  switch (kind) {
    case AgentChatKind::subagent:
      return "subagent";
    case AgentChatKind::internalReview:
      return "internalReview";
    case AgentChatKind::conversation:
      break;
  }
  return "conversation";
}

std::string chatLink(std::string_view provider, const Uuid& transcriptID) {
  return literal("[[agent-" + std::string(provider) + "-" + transcriptID.text() + "]]");
}

std::string blockLines(const AgentChatHierarchy& hierarchy, std::string_view provider) {
  std::string lines = "chat_kind: " + kindName(hierarchy.kind) + "\n";
  if (hierarchy.parentConversationID)
    lines += "parent_conversation_id: " + literal(*hierarchy.parentConversationID) + "\n";
  if (hierarchy.parentTranscriptID) {
    lines += "parent_transcript_id: " + hierarchy.parentTranscriptID->text() + "\n";
    lines += "parent_chat: " + chatLink(provider, *hierarchy.parentTranscriptID) + "\n";
  }
  if (hierarchy.rootTranscriptID) {
    lines += "root_transcript_id: " + hierarchy.rootTranscriptID->text() + "\n";
    lines += "root_chat: " + chatLink(provider, *hierarchy.rootTranscriptID) + "\n";
  }
  if (hierarchy.role) lines += "agent_role: " + literal(*hierarchy.role) + "\n";
  if (hierarchy.path) lines += "agent_path: " + literal(*hierarchy.path) + "\n";
  return lines;
}

// The front matter without its block (up to and with the line feed before the closing line) and the
// offset of the closing line.
std::pair<std::string, std::size_t> frontMatterWithoutBlock(std::string_view note) {
  if (!isValidUtf8(note) || !note.starts_with(frontMatterOpening)) throw noFrontMatter();
  const std::size_t closing = note.find(frontMatterClosing, frontMatterOpening.size());
  if (closing == std::string_view::npos) throw noFrontMatter();

  std::string frontMatter(note.substr(0, closing + 1));
  if (const std::size_t start = frontMatter.find(startMarker); start != std::string::npos) {
    const std::size_t end = frontMatter.find(endMarker, start + startMarker.size());
    if (end == std::string::npos) throw TessarynError::configuration("Incomplete metadata block. The note was kept.");
    frontMatter.erase(start, end + endMarker.size() - start);
  }
  return {std::move(frontMatter), closing + 1};
}

}  // namespace

std::optional<std::string> withoutMetadataBlock(std::string_view note) {
  try {
    auto [frontMatter, rest] = frontMatterWithoutBlock(note);
    frontMatter += note.substr(rest);
    return frontMatter;
  } catch (const TessarynError&) {
    return std::nullopt;
  }
}

std::string applyMetadataBlock(std::string_view note, const AgentChatHierarchy& hierarchy, std::string_view provider) {
  std::string applied(note);
  applyMetadataBlockInPlace(applied, hierarchy, provider);
  return applied;
}

void requireMetadataBlockFits(std::string_view note) { frontMatterWithoutBlock(note); }

// Only the front matter is rebuilt; the body after it stays where it is.
bool applyMetadataBlockInPlace(std::string& note, const AgentChatHierarchy& hierarchy, std::string_view provider) {
  auto [frontMatter, rest] = frontMatterWithoutBlock(note);
  frontMatter += startMarker;
  frontMatter += blockLines(hierarchy, provider);
  frontMatter += endMarker;
  if (std::string_view(note).substr(0, rest) == frontMatter) return false;
  note.replace(0, rest, frontMatter);
  return true;
}

}  // namespace tessaryn::AgentArchiveMetadataUpdater
