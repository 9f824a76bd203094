#include "tessaryn/library/notes/markdown_template.hpp"

#include <gtest/gtest.h>

#include "note_fixtures.hpp"

namespace tessaryn {
namespace {

using testing::dateAt;
using testing::meeting;
using testing::passage;
using testing::zoneNamed;

constexpr std::string_view meetingID = "6F1C2B9E-4A7D-4C1B-9E2A-3D5F7A9B1C2D";

// The default body as it was before titles were quoted; ordinary titles must still give its bytes.
constexpr std::string_view unquotedTitleBody =
    "---\ntranscript_id: {{id}}\ntitle: \"{{title}}\"\ncreated_at: {{created_at_iso}}\n"
    "updated_at: {{updated_at_iso}}\nsource: {{source}}\ndevice: {{device}}\n{{attendees_yaml}}\n---\n\n"
    "# {{title}}\n\n{{attendees}}\n\n## Transcript\n\n{{transcript_body}}";

Transcript weeklySync() {
  auto transcript = meeting(meetingID, "Weekly sync");
  transcript.participants = {
      {"Ana", std::nullopt, true}, {" \n", std::nullopt, false}, {" Bob Stone ", std::nullopt, false}};
  transcript.segments = {
      passage(speaker::Me{}, 65, "  Hello there.\n"),
      passage(speaker::Them{}, 70.5, "Hi."),
      passage(speaker::Anonymous{"2"}, 3600, "Welcome."),
      passage(speaker::Named{"Cara"}, 3661, "Thanks."),
  };
  return transcript;
}

TEST(MarkdownTemplate, RendersTheDefaultMeetingNote) {
  const MarkdownTemplate note("{{date}} {{time}} {{title_slug}}.md", std::nullopt, " Ana ");
  const auto rendered = note.render(weeklySync(), zoneNamed("Europe/Berlin"));
  EXPECT_EQ(rendered.filename, "2025-03-04 10-00 Weekly_sync.md");
  EXPECT_EQ(rendered.body,
            "---\n"
            "transcript_id: 6F1C2B9E-4A7D-4C1B-9E2A-3D5F7A9B1C2D\n"
            "title: \"Weekly sync\"\n"
            "created_at: 2025-03-04T09:05:07.250Z\n"
            "updated_at: 2025-03-04T10:00:00.000Z\n"
            "source: tessaryn\n"
            "device: mac\n"
            "attendees:\n"
            "  - Ana\n"
            "  - Bob Stone\n"
            "---\n"
            "\n"
            "# Weekly sync\n"
            "\n"
            "Attendees: Ana, Bob Stone\n"
            "\n"
            "## Transcript\n"
            "\n"
            "**Ana** *(10:01:05)*: Hello there.\n"
            "\n"
            "**Them** *(10:01:10)*: Hi.\n"
            "\n"
            "**Speaker 2** *(11:00:00)*: Welcome.\n"
            "\n"
            "**Cara** *(11:01:01)*: Thanks.");
  const MarkdownTemplate unquoted("", std::string(unquotedTitleBody), "Ana");
  EXPECT_EQ(unquoted.render(weeklySync(), zoneNamed("Europe/Berlin")).body, rendered.body);
}

TEST(MarkdownTemplate, EmptyValuesTakeTheirLinesWithThem) {
  const auto rendered = MarkdownTemplate("", std::nullopt, "  ").render(meeting(meetingID, "Empty"), TimeZone::utc());
  EXPECT_EQ(rendered.body,
            "---\ntranscript_id: 6F1C2B9E-4A7D-4C1B-9E2A-3D5F7A9B1C2D\ntitle: \"Empty\"\n"
            "created_at: 2025-03-04T09:05:07.250Z\nupdated_at: 2025-03-04T10:00:00.000Z\nsource: tessaryn\n"
            "device: mac\n---\n\n# Empty\n\n## Transcript\n\n");
}

TEST(MarkdownTemplate, ABlankUserNameLeavesTheLocalSpeakerAsMe) {
  const MarkdownTemplate note("", std::string("{{transcript_body}}"), " \t ");
  EXPECT_EQ(note.userName(), std::nullopt);
  auto transcript = meeting(meetingID, "t");
  transcript.segments = {passage(speaker::Me{}, 0, "x")};
  EXPECT_EQ(note.render(transcript, TimeZone::utc()).body, "**Me** *(09:00:00)*: x");
  EXPECT_EQ(MarkdownTemplate::speakerLabel(speaker::Me{}, std::string()), "Me");
  EXPECT_EQ(MarkdownTemplate::speakerLabel(speaker::Them{}, std::string("Ana")), "Them");
}

TEST(MarkdownTemplate, FillKeepsOrDropsThePlaceholdersLine) {
  const MarkdownTemplate::Values values = {{"title", "T"}, {"engine", ""}, {" title ", "spaced"}};
  const struct {
    std::string_view text;
    std::string_view filled;
  } cases[] = {
      {"x {{missing}} y", "x  y"},
      {"a\n  {{missing}}\t\nb", "a\nb"},
      {"{{title}} {{engine}}", "T "},
      {"{{ title }}|{{title}}", "spaced|T"},
      {"{{{title}}}", "{T}"},
      {"{{ti{tle}}", "{{ti{tle}}"},
      {"a\n\n{{missing}}\n\nb", "a\n\nb"},
      {"a\n{{missing}}", "a\n"},
      {"{{missing}}\nb", "b"},
      {"a\r\n{{missing}}\r\nb", "a\r\n\r\nb"},
  };
  for (const auto& test : cases) EXPECT_EQ(MarkdownTemplate::fill(test.text, values), test.filled) << test.text;
}

TEST(MarkdownTemplate, SlugsKeepOnlyFileNameCharacters) {
  const struct {
    std::string_view title;
    std::string_view slug;
  } cases[] = {
      {"  Weekly sync: Q3/Q4 ", "Weekly_sync_Q3Q4"},
      {"Caf\xC3\xA9", "Caf"},
      {"Cafe\xCC\x81!", "Caf"},
      {"___", "untitled"},
      {"", "untitled"},
      {"a - b", "a_-_b"},
      {"../../etc", "....etc"},
      {"tab\there \xF0\x9F\x98\x80 v1.2", "tabhere_v1.2"},
  };
  for (const auto& test : cases) EXPECT_EQ(MarkdownTemplate::slug(test.title), test.slug) << test.title;
}

TEST(MarkdownTemplate, ValuesFollowTheZoneButIsoTextsStayInUtc) {
  auto transcript = meeting(meetingID, "Late \"night\"");
  transcript.startedAt = dateAt("2025-03-04T23:30:00Z");
  transcript.source = "agent-codex";
  transcript.engine = "parakeet";
  transcript.device = CaptureDevice::imported;
  const auto values = MarkdownTemplate::values(transcript, zoneNamed("Asia/Tokyo"), std::nullopt);
  EXPECT_EQ(values.size(), 21u);
  EXPECT_EQ(values.at("date"), "2025-03-05");
  EXPECT_EQ(values.at("time"), "08-30");
  EXPECT_EQ(values.at("started_at_iso"), "2025-03-04T23:30:00.000Z");
  EXPECT_EQ(values.at("ended_at_iso"), "");
  EXPECT_EQ(values.at("source"), "agent-codex");
  EXPECT_EQ(values.at("engine"), "parakeet");
  EXPECT_EQ(values.at("device"), "imported");
  EXPECT_EQ(values.at("title"), "Late \"night\"");
  EXPECT_EQ(values.at("title_yaml"), "\"Late \\\"night\\\"\"");
  EXPECT_EQ(values.at("agent_title_yaml"), values.at("title_yaml"));
  EXPECT_EQ(values.at("agent_conversation_id"), "\"\"");
  EXPECT_EQ(values.at("participants_yaml"), "");
  EXPECT_EQ(values.at("attendees_yaml"), "");
  EXPECT_EQ(values.at("attendees"), "");
}

TEST(MarkdownTemplate, AttendeeNamesThatYamlWouldMisreadAreQuoted) {
  auto transcript = meeting(meetingID, "t");
  for (const char* name : {"Jos\xC3\xA9 O'Brien-Smith (guest)", "Eve: admin\nrole: owner", "No", "#1 fan", "- dash"}) {
    transcript.participants.push_back({name, std::nullopt, false});
  }
  EXPECT_EQ(MarkdownTemplate::values(transcript, TimeZone::utc(), std::nullopt).at("participants_yaml"),
            "  - Jos\xC3\xA9 O'Brien-Smith (guest)\n  - \"Eve: admin\\nrole: owner\"\n  - \"No\"\n  - \"#1 fan\"\n"
            "  - \"- dash\"");
}

TEST(MarkdownTemplate, TheAgentBodyNumbersMessagesWithTheirPlaceInTheTree) {
  auto transcript = meeting(meetingID, "Chat");
  transcript.agentProvenance =
      AgentTranscriptProvenance{"codex", "conv \"1\"", "rev-2", dateAt("2025-03-04T12:00:00Z"), std::nullopt};
  auto question = passage(speaker::Named{"user"}, 0, "  Why?\n");
  question.agentMessage = AgentMessageMetadata{"m1", std::nullopt, {"m2", "m3"}, {}, std::nullopt, false, std::nullopt};
  auto answer = passage(speaker::Named{"assistant"}, 0, "Because.");
  answer.agentMessage = AgentMessageMetadata{"m2", "m1", {}, {}, std::nullopt, true, 0};
  transcript.segments = {question, answer, passage(speaker::Me{}, 0, "plain")};

  const auto values = MarkdownTemplate::values(transcript, TimeZone::utc(), std::string("Ana"));
  EXPECT_EQ(values.at("transcript_body"),
            "## Message 1 \xC2\xB7 user\n\nRoot message \xC2\xB7 2 branches\n\n"
            "Message ID: \"m1\" \xC2\xB7 Parent ID: \"none\"\n\n  Why?\n\n\n"
            "## Message 2 \xC2\xB7 assistant\n\nReply to message 1 \xC2\xB7 Selected endpoint in export\n\n"
            "Message ID: \"m2\" \xC2\xB7 Parent ID: \"m1\"\n\nBecause.\n\n"
            "## Message 3 \xC2\xB7 Me\n\nplain");
  EXPECT_EQ(values.at("agent_transcript_body"), values.at("transcript_body"));
  EXPECT_EQ(values.at("agent_conversation_id"), "\"conv \\\"1\\\"\"");
  EXPECT_EQ(values.at("agent_revision_id"), "\"rev-2\"");

  // A table for templates leaves out the bodies that none of them names, and fills them the same.
  const std::string_view named = "{{title}}\n{{agent_transcript_body}}";
  const auto used = MarkdownTemplate::valuesUsedBy(transcript, TimeZone::utc(), std::string("Ana"), {"{{id}}", named});
  EXPECT_FALSE(used.contains("transcript_body"));
  EXPECT_EQ(used.size(), values.size() - 1);
  EXPECT_EQ(MarkdownTemplate::fill(named, used), MarkdownTemplate::fill(named, values));
}

}  // namespace
}  // namespace tessaryn
