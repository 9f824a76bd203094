// Any bytes as a Markdown note read back from a notes folder, and as the texts a note is made from:
// a user's note template and a chat's session metadata. Writing a chat's metadata block into a note
// either refuses the note with TessarynError or keeps everything outside the block, and writing it
// again changes nothing; a template without placeholders fills to itself, and the other readers
// never fail.
#include <cstdlib>
#include <optional>
#include <string>

#include "fuzz_input.hpp"
#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/core/time_zone.hpp"
#include "tessaryn/foundation/core/uuid.hpp"
#include "tessaryn/foundation/json/coding_error.hpp"
#include "tessaryn/foundation/json/value.hpp"
#include "tessaryn/foundation/text/utf8.hpp"
#include "tessaryn/library/collection/agent_archive_metadata_updater.hpp"
#include "tessaryn/library/model/agent_chat_hierarchy.hpp"
#include "tessaryn/library/model/transcript.hpp"
#include "tessaryn/library/notes/folder_destination.hpp"
#include "tessaryn/library/notes/markdown_template.hpp"

namespace {

using namespace tessaryn;
namespace updater = AgentArchiveMetadataUpdater;

// The longest piece of the input that a hierarchy takes as a spawned agent's role.
constexpr std::size_t roleLength = 48;

using fuzzing::require;

// A spawned agent whose role is the start of the input, so that a role can hold what a note does.
AgentChatHierarchy hierarchyOf(std::string_view bytes) {
  AgentChatHierarchy hierarchy;
  hierarchy.kind = AgentChatKind::subagent;
  hierarchy.parentConversationID = "thread-1";
  hierarchy.parentTranscriptID = Uuid::parse("8A9B0C1D-0000-4000-8000-000000000001");
  hierarchy.rootTranscriptID = hierarchy.parentTranscriptID;
  const std::string_view role = bytes.substr(0, roleLength);
  if (isValidUtf8(role)) hierarchy.role = std::string(role);
  hierarchy.path = "reviewer/1";
  return hierarchy;
}

void writeMetadataBlock(std::string_view note, const AgentChatHierarchy& hierarchy) {
  std::string written;
  try {
    written = updater::applyMetadataBlock(note, hierarchy, "codex");
  } catch (const TessarynError&) {
    require(!updater::withoutMetadataBlock(note).has_value());
    return;
  }
  // The user's part of the note is what it was, and a second refresh writes the same bytes.
  require(updater::withoutMetadataBlock(written) == updater::withoutMetadataBlock(note));
  require(updater::applyMetadataBlock(written, hierarchy, "codex") == written);
}

std::optional<json::Value> parsedOrNothing(std::string_view bytes) {
  try {
    return json::parse(bytes);
  } catch (const json::DecodingError&) {
    return std::nullopt;
  }
}

void deriveHierarchies(std::string_view bytes) {
  const auto metadata = parsedOrNothing(bytes);
  AgentChatHierarchy::derive(AgentTranscriptProvider::codex, "thread-1", "/codex/a.json",
                             metadata.value_or(json::Value()));
  if (isValidUtf8(bytes)) AgentChatHierarchy::derive(AgentTranscriptProvider::claudeCode, bytes, bytes, json::Value());
}

void renderTemplate(std::string_view bytes) {
  if (!isValidUtf8(bytes)) return;
  Transcript transcript;
  transcript.title = "Planning";
  transcript.startedAt = Date::fromSecondsSince1970(1'780'000'000);
  const MarkdownTemplate noteTemplate{std::string(bytes), std::string(bytes), std::string(bytes)};
  const RenderedNote note = noteTemplate.render(transcript, TimeZone::utc());
  // A template without placeholders is its own note.
  if (bytes.find("{{") == std::string_view::npos) require(note.body == bytes && note.filename == bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = fuzzing::bytesOf(data, size);
  writeMetadataBlock(bytes, AgentChatHierarchy());
  writeMetadataBlock(bytes, hierarchyOf(bytes));
  FolderDestination::frontMatterTranscriptID(bytes);
  deriveHierarchies(bytes);
  renderTemplate(bytes);
  return 0;
}
