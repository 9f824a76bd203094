#include "tessaryn/library/notes/markdown_template.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "tessaryn/foundation/core/case_name.hpp"
#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/foundation/text/white_space.hpp"
#include "tessaryn/library/notes/yaml_scalar.hpp"

namespace tessaryn {
namespace {

constexpr std::string_view passageSeparator = "\n\n";
constexpr std::string_view middleDot = " \xC2\xB7 ";

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (std::size_t index = 0; index < parts.size(); ++index) {
    if (index > 0) out += separator;
    out += parts[index];
  }
  return out;
}

// Wall-clock texts need a date that the calendar can hold; a passage time far out of range (or not
// a number) gives an empty text rather than a wrong one.
std::optional<CivilDateTime> civilTimeOf(Date date, const TimeZone& timeZone) {
  if (!hasISO8601Text(date)) return std::nullopt;
  return timeZone.civilTime(date);
}

std::string dayText(Date date, const TimeZone& timeZone) {
  const auto civil = civilTimeOf(date, timeZone);
  return civil ? dayKeyText(civil->day) : std::string();
}

// "HH-mm": hours and minutes that a file name can carry.
std::string fileNameTimeText(Date date, const TimeZone& timeZone) {
  const auto civil = civilTimeOf(date, timeZone);
  return civil ? fmt::format("{:02}-{:02}", civil->hour, civil->minute) : std::string();
}

std::string clockText(Date date, const TimeZone& timeZone) {
  const auto civil = civilTimeOf(date, timeZone);
  return civil ? fmt::format("{:02}:{:02}:{:02}", civil->hour, civil->minute, civil->second) : std::string();
}

std::string isoText(Date date) { return iso8601Text(date).value_or(""); }

std::vector<std::string> participantNames(const Transcript& transcript) {
  std::vector<std::string> names;
  for (const auto& participant : transcript.participants) {
    const std::string_view name = trimmed(participant.name);
    if (!name.empty()) names.emplace_back(name);
  }
  return names;
}

std::string participantsYaml(const std::vector<std::string>& names) {
  std::vector<std::string> lines;
  lines.reserve(names.size());
  for (const auto& name : names) lines.push_back("  - " + YamlScalar::plainOrQuoted(name));
  return joined(lines, "\n");
}

// Room for a body rendered into one buffer: its passages' text and, for each, room for its heading
// and separator. Reserved pages that are never written cost no memory, so the estimate may be
// generous; one that is short only costs a reallocation.
constexpr std::size_t passageFrameEstimate = 256;

std::string bodyBuffer(const Transcript& transcript) {
  std::size_t bytes = 0;
  for (const auto& passage : transcript.segments) bytes += passage.text.size() + passageFrameEstimate;
  std::string body;
  body.reserve(bytes);
  return body;
}

// "**Ana** *(09:01:05)*: text" for each passage.
std::string meetingBody(const Transcript& transcript, const TimeZone& timeZone,
                        const std::optional<std::string>& userName) {
  std::string body = bodyBuffer(transcript);
  for (const auto& passage : transcript.segments) {
    if (!body.empty()) body += passageSeparator;
    body.append("**")
        .append(MarkdownTemplate::speakerLabel(passage.speaker, userName))
        .append("** *(")
        .append(clockText(transcript.startedAt + passage.start, timeZone))
        .append(")*: ")
        .append(trimmed(passage.text));
  }
  return body;
}

std::string messageMetadata(const AgentMessageMetadata& message) {
  return message.displayDescription() + "\n\nMessage ID: " + YamlScalar::quoted(message.id) + std::string(middleDot) +
         "Parent ID: " + YamlScalar::quoted(message.parentID.value_or("none")) + "\n\n";
}

// One block per message: a numbered heading with the speaker, the message's place in its tree when
// known, and the text exactly as stored.
std::string agentBody(const Transcript& transcript) {
  std::string body = bodyBuffer(transcript);
  for (std::size_t index = 0; index < transcript.segments.size(); ++index) {
    const auto& passage = transcript.segments[index];
    if (index > 0) body += passageSeparator;
    body.append("## Message ")
        .append(std::to_string(index + 1))
        .append(middleDot)
        .append(displayName(passage.speaker))
        .append("\n\n");
    if (passage.agentMessage) body += messageMetadata(*passage.agentMessage);
    body += passage.text;
  }
  return body;
}

std::string quotedProvenance(const Transcript& transcript, std::string AgentTranscriptProvenance::* field) {
  return transcript.agentProvenance ? YamlScalar::quoted((*transcript.agentProvenance).*field) : "\"\"";
}

}  // namespace

MarkdownTemplate::MarkdownTemplate(std::string filename, std::optional<std::string> body,
                                   std::optional<std::string> userName)
    : filename_(std::move(filename)), body_(body ? std::move(*body) : std::string(defaultBody)) {
  if (userName) {
    const std::string_view name = trimmed(*userName);
    if (!name.empty()) userName_ = std::string(name);
  }
}

RenderedNote MarkdownTemplate::render(const Transcript& transcript, const TimeZone& timeZone) const {
  const auto table = valuesUsedBy(transcript, timeZone, userName_, {filename_, body_});
  return {fill(filename_, table), fill(body_, table)};
}

MarkdownTemplate::Values MarkdownTemplate::values(const Transcript& transcript, const TimeZone& timeZone,
                                                  const std::optional<std::string>& userName) {
  return valuesWithBodies(transcript, timeZone, userName, {.transcript = true, .agent = true});
}

MarkdownTemplate::Values MarkdownTemplate::valuesUsedBy(const Transcript& transcript, const TimeZone& timeZone,
                                                        const std::optional<std::string>& userName,
                                                        std::initializer_list<std::string_view> templates) {
  const auto isNamed = [&](std::string_view key) {
    const std::string placeholder = "{{" + std::string(key) + "}}";
    return std::any_of(templates.begin(), templates.end(),
                       [&](std::string_view text) { return text.find(placeholder) != std::string_view::npos; });
  };
  return valuesWithBodies(transcript, timeZone, userName,
                          {.transcript = isNamed("transcript_body"), .agent = isNamed("agent_transcript_body")});
}

MarkdownTemplate::Values MarkdownTemplate::valuesWithBodies(const Transcript& transcript, const TimeZone& timeZone,
                                                            const std::optional<std::string>& userName, Bodies bodies) {
  const auto names = participantNames(transcript);
  const auto participants = participantsYaml(names);
  const auto titleYaml = YamlScalar::quoted(transcript.title);
  Values table{
      {"id", transcript.id.text()},
      {"title", transcript.title},
      {"title_slug", slug(transcript.title)},
      {"title_yaml", titleYaml},
      {"date", dayText(transcript.startedAt, timeZone)},
      {"time", fileNameTimeText(transcript.startedAt, timeZone)},
      {"started_at_iso", isoText(transcript.startedAt)},
      {"created_at_iso", isoText(transcript.createdAt)},
      {"updated_at_iso", isoText(transcript.updatedAt)},
      {"ended_at_iso", transcript.endedAt ? isoText(*transcript.endedAt) : std::string()},
      {"device", std::string(caseName(transcript.device))},
      {"source", transcript.source.value_or("tessaryn")},
      {"engine", transcript.engine.value_or("")},
      {"participants_yaml", participants},
      {"attendees_yaml", participants.empty() ? std::string() : "attendees:\n" + participants},
      {"attendees", names.empty() ? std::string() : "Attendees: " + joined(names, ", ")},
      {"agent_title_yaml", titleYaml},
      {"agent_conversation_id", quotedProvenance(transcript, &AgentTranscriptProvenance::conversationID)},
      {"agent_revision_id", quotedProvenance(transcript, &AgentTranscriptProvenance::revisionID)},
  };
  // The bodies hold the whole text of the transcript, so they are moved in, never copied through a
  // list of pairs, and only the ones asked for are rendered.
  if (bodies.transcript) {
    table.emplace("transcript_body",
                  transcript.agentProvenance ? agentBody(transcript) : meetingBody(transcript, timeZone, userName));
  }
  if (bodies.agent) table.emplace("agent_transcript_body", agentBody(transcript));
  return table;
}

std::string MarkdownTemplate::speakerLabel(const Speaker& speaker, const std::optional<std::string>& userName) {
  if (std::holds_alternative<speaker::Me>(speaker) && userName && !userName->empty()) return *userName;
  return displayName(speaker);
}

}  // namespace tessaryn
