#include "tessaryn/activity/records/observation_prompt.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tessaryn/foundation/text/graphemes.hpp"

namespace tessaryn {
namespace {

using Kind = ActivityInteraction::Kind;

const Uuid observationID = *Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
const Date observedAt = *parseISO8601("2026-03-04T09:15:00.750Z");

ActivityObservation observation(const std::string& text = "Body") {
  return ActivityObservation::make(observationID, observedAt, "com.example.editor", "Editor", "Plan.md", text);
}

ActivityInteraction interaction(Kind kind, std::string target, std::optional<std::string> payload = std::nullopt) {
  ActivityInteraction item;
  item.id = Uuid::random();
  item.timestamp = observedAt;
  item.kind = kind;
  item.target = std::move(target);
  item.payload = std::move(payload);
  return item;
}

ActivityTextBlock block(std::string text, bool fragment = false) {
  ActivityTextBlock item;
  item.id = Uuid::random();
  item.text = std::move(text);
  if (fragment) item.fragment = ActivityTextFragment{Uuid::random(), 0, 2};
  return item;
}

std::string lineOf(const ActivityTextBlock& item) {
  return "[Block " + item.id.text() + " · accessibility]\n" + item.text;
}

std::string hundredCharacters() {
  std::string text;
  for (int index = 0; index < 100; ++index) text += static_cast<char>('!' + index % 90);
  return text;
}

TEST(ActivityObservationPrompt, WritesTheHeaderInItsFixedLayout) {
  auto full = ActivityObservation::make(observationID, observedAt, "com.example.editor", std::string(50, 'a'),
                                        std::string(100, 'w'), "Body",
                                        {.mainTextCharacters = 120,
                                         .navigationTextCharacters = 30,
                                         .captureLimited = false,
                                         .substantiveTextCharacters = 90,
                                         .navigationHeavy = false,
                                         .visibleRangeUnavailable = true});
  full.interactions = std::vector<ActivityInteraction>{
      interaction(Kind::navigation, "Docs"),      interaction(Kind::clipboardCopy, "Editor", "copied"),
      interaction(Kind::draft, "Reply", "draft"), interaction(Kind::contextAfterInteraction, "Panel"),
      interaction(Kind::keyboardAction, "Save"),  interaction(Kind::clipboardPaste, "Terminal", "pasted"),
  };
  EXPECT_EQ(promptHeader(full),
            "Evidence: E621E1F8-C36C-495A-93FC-0C247A3E6E5F at 2026-03-04T09:15:00Z\n"
            "App: " +
                std::string(40, 'a') +
                "\n"
                "Window: " +
                std::string(80, 'w') +
                "\n"
                "Main-content characters: 120; navigation characters: 30\n"
                "Body-like characters: 90; navigation-heavy: no\n"
                "Some text omitted because its visible range could not be verified.\n"
                "Capture limited: no\n"
                "Observed interactions (not proof of success): Viewed: Docs; Copy attempt: Editor; "
                "Draft · not evidence of submission: Reply; Context after interaction · outcome unverified: Panel\n"
                "Visible text: ");
  // Payload lines come from every interaction, not only the four listed.
  EXPECT_EQ(
      interactionPayloadLines(full),
      (std::vector<std::string>{"Copy attempt · Editor:\ncopied", "Draft · not evidence of submission · Reply:\ndraft",
                                "Paste attempt · Terminal:\npasted"}));
}

TEST(ActivityObservationPrompt, MarksLegacyAndUnknownCoverage) {
  EXPECT_EQ(promptHeader(observation()),
            "Evidence: E621E1F8-C36C-495A-93FC-0C247A3E6E5F at 2026-03-04T09:15:00Z\n"
            "App: Editor\nWindow: Plan.md\nCoverage: legacy/unclassified\nCapture limited: unknown\nVisible text: ");
}

TEST(ActivityObservationPrompt, ExcerptsAroundTheOmissionMarker) {
  const std::string text = hundredCharacters();
  EXPECT_EQ(promptExcerpt(text, 100), (ActivityPromptText{text, 0}));
  EXPECT_EQ(promptExcerpt(text, 55), (ActivityPromptText{"[… omitted …]", 100}));
  EXPECT_EQ(promptExcerpt(text, 10), (ActivityPromptText{"[… omitted", 100}));
  EXPECT_EQ(promptExcerpt(text, 0), (ActivityPromptText{"", 100}));
  EXPECT_EQ(promptExcerpt(text, 70),
            (ActivityPromptText{text.substr(0, 36) + "\n[… omitted …]\n" + text.substr(81), 45}));
}

TEST(ActivityObservationPrompt, SharesTheRoomLeftAfterTheHeaders) {
  EXPECT_EQ(promptText({}, 6000), ActivityPromptText{});

  const auto first = observation(std::string(1000, 'a'));
  const auto second = observation(std::string(100, 'b'));
  const std::string header = promptHeader(first);
  const auto fixed = static_cast<std::int64_t>(2 * characterCount(header) + 2);
  // 500 characters of room: 250 and 100 in the first pass, the last 150 to the first text.
  const auto rendered = promptText({first, second}, fixed + 500);
  const auto excerpt = promptExcerpt(first.text, 400);
  EXPECT_EQ(rendered.text, header + excerpt.text + "\n\n" + header + second.text);
  EXPECT_EQ(rendered.omittedCharacters, excerpt.omittedCharacters);
  EXPECT_EQ(characterCount(rendered.text), static_cast<std::size_t>(fixed + 500));

  // Headers alone over the budget: empty bodies, the text cut, and everything left out counted.
  const auto cramped = promptText({first, second}, 30);
  EXPECT_EQ(cramped.text, std::string(characterPrefix(header, 30)));
  EXPECT_EQ(cramped.omittedCharacters, 1000 + 100 + static_cast<std::int64_t>(2 * characterCount(header) + 2) - 30);
}

TEST(ActivityObservationPrompt, TakesTheEvidenceLinesThatFitTheShare) {
  auto withEvidence = observation();
  const auto longBlock = block(std::string(300, 'L'));
  const auto shortBlock = block("Short block");
  withEvidence.textEvidence = ActivityTextEvidence::make({longBlock, shortBlock}, 0, 0, false);
  withEvidence.interactions = std::vector<ActivityInteraction>{interaction(Kind::clipboardCopy, "Editor", "copied")};
  const std::string header = promptHeader(withEvidence);
  const auto headerLength = static_cast<std::int64_t>(characterCount(header));

  const auto whole = promptText({withEvidence}, 6000);
  EXPECT_EQ(whole.text, header + lineOf(longBlock) + "\n" + lineOf(shortBlock) + "\nCopy attempt · Editor:\ncopied");
  EXPECT_EQ(whole.omittedCharacters, 0);

  // Room for the short lines only: the long block is skipped and counted, the later ones kept.
  const auto room = static_cast<std::int64_t>(characterCount(lineOf(shortBlock)) + 1 + 29);
  const auto tight = promptText({withEvidence}, headerLength + room);
  EXPECT_EQ(tight.text, header + lineOf(shortBlock) + "\nCopy attempt · Editor:\ncopied");
  EXPECT_EQ(tight.omittedCharacters, static_cast<std::int64_t>(characterCount(lineOf(longBlock))));

  // Pieces of split blocks need no room of their own, so they get none.
  auto pieces = observation();
  const auto piece = block("A piece of a split block", true);
  pieces.textEvidence = ActivityTextEvidence::make({piece}, 0, 0, false);
  const auto rendered = promptText({pieces}, 6000);
  EXPECT_EQ(rendered.text, promptHeader(pieces));
  EXPECT_EQ(rendered.omittedCharacters, static_cast<std::int64_t>(characterCount(lineOf(piece))));
}

}  // namespace
}  // namespace tessaryn
