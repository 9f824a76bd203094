#include "tessaryn/activity/records/observation.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "support/present.hpp"
#include "tessaryn/foundation/core/case_name.hpp"
#include "tessaryn/foundation/json/activity_wire.hpp"

namespace tessaryn {
namespace {

using testing::present;

std::string repeated(std::string_view character, int count) {
  std::string text;
  for (int index = 0; index < count; ++index) text += character;
  return text;
}

ActivityObservation sample() {
  return ActivityObservation::make(Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F").value_or(Uuid()),
                                   Date::fromSecondsSince1970(1'700'000'000), "com.apple.Notes", "Notes", "List",
                                   "Milk");
}

ActivityInteraction interaction(ActivityInteraction::Kind kind, Date timestamp) {
  ActivityInteraction result;
  result.id = Uuid::random();
  result.kind = kind;
  result.timestamp = timestamp;
  return result;
}

TEST(ActivityObservation, CutsTextsToTheirCharacterLimits) {
  const std::string flag = "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA";
  const auto observation =
      ActivityObservation::make(Uuid::random(), Date(), std::string(300, 'b'), std::string(101, 'a'),
                                repeated("e\xCC\x81", 201), repeated(flag, 2000), {.captureLimited = false});
  EXPECT_EQ(observation.bundleID.size(), 300u);
  EXPECT_EQ(observation.appName, std::string(100, 'a'));
  EXPECT_EQ(observation.windowTitle, repeated("e\xCC\x81", 200));
  EXPECT_EQ(observation.text, repeated(flag, 2000));
  EXPECT_EQ(observation.captureLimited, false);
  EXPECT_EQ(ActivityObservation::make(Uuid::random(), Date(), "b", "a", "t", std::string(2001, 'x')).text.size(),
            2000u);
}

TEST(ActivityObservation, SignsWhatMakesASampleNew) {
  ActivityObservation observation = sample();
  EXPECT_EQ(observation.signature(), "com.apple.Notes\nList\nMilk\n");
  observation.textEvidence = ActivityTextEvidence{};
  EXPECT_EQ(observation.signature(), "com.apple.Notes\nList\nMilk\n\n");
  ActivityTextBlock block;
  block.text = "Milk";
  observation.textEvidence->blocks = {block, block};
  EXPECT_EQ(observation.signature(), "com.apple.Notes\nList\nMilk\naccessibility:Milk:::\naccessibility:Milk:::\n");

  observation.textEvidence.reset();
  observation.interactions = std::vector<ActivityInteraction>{};
  EXPECT_EQ(observation.signature(), "com.apple.Notes\nList\nMilk\n");
  auto click = interaction(ActivityInteraction::Kind::navigation, observation.timestamp);
  click.id = Uuid::parse("00000000-0000-4000-8000-0000000000ab").value_or(Uuid());
  observation.interactions->push_back(click);
  ActivitySourceReference first, second;
  first.id = "src-1-2";
  second.id = "src-3-4";
  observation.sourceReferences = std::vector{first, second};
  EXPECT_EQ(observation.signature(),
            "com.apple.Notes\nList\nMilk\nsrc-1-2,src-3-4\n00000000-0000-4000-8000-0000000000AB");
  EXPECT_EQ(observation.sourceReferenceIDs(), (std::vector<std::string>{"src-1-2", "src-3-4"}));
}

TEST(ActivityObservation, TellsLegacyCapturesApart) {
  ActivityObservation observation = sample();
  EXPECT_FALSE(observation.hasClassifiedCoverage());
  observation.pipelineVersion = 1;
  EXPECT_FALSE(observation.hasClassifiedCoverage());
  observation.pipelineVersion = 2;
  EXPECT_TRUE(observation.hasClassifiedCoverage());
  observation.pipelineVersion.reset();
  observation.interactions = std::vector<ActivityInteraction>{};
  EXPECT_TRUE(observation.hasClassifiedCoverage());
}

TEST(ActivityObservation, ForgetsTheUsersInputAfterAnHour) {
  using Kind = ActivityInteraction::Kind;
  const Date now = Date::fromSecondsSince1970(1'700'000'000);
  ActivityObservation observation = sample();
  observation.removeExpiredInputInteractions(now);
  EXPECT_FALSE(observation.interactions);
  observation.interactions =
      std::vector{interaction(Kind::draft, now - 3600), interaction(Kind::draft, now - 3599),
                  interaction(Kind::clipboardPaste, now - 7200), interaction(Kind::keyboardAction, now - 86400),
                  interaction(Kind::clipboardCopy, now + 5000)};
  const auto kept =
      std::vector{(*observation.interactions)[1], (*observation.interactions)[3], (*observation.interactions)[4]};
  observation.removeExpiredInputInteractions(now);
  EXPECT_EQ(observation.interactions, kept);
  observation.interactions = std::vector{interaction(Kind::draft, now - 4000)};
  observation.removeExpiredInputInteractions(now);
  ASSERT_TRUE(observation.interactions);
  EXPECT_TRUE(observation.interactions->empty());
}

TEST(ActivityObservation, RemovingRawContentKeepsTheCounters) {
  ActivityObservation observation = sample();
  observation.captureMethod = ActivityCaptureMethod::localOCR;
  observation.mainTextCharacters = 4;
  observation.windowID = "w";
  observation.interactionCoverage = "Monitor installed.";
  observation.textEvidence = ActivityTextEvidence{};
  observation.sourceReferencesLimited = true;
  observation.capturePart = ActivityCapturePart{observation.id, 0, 1};
  observation.removeRawContent();
  EXPECT_EQ(observation.text, "");
  EXPECT_EQ(observation.windowTitle, "");
  EXPECT_FALSE(observation.windowID || observation.textEvidence || observation.sourceReferencesLimited);
  EXPECT_EQ(observation.captureMethod, ActivityCaptureMethod::localOCR);
  EXPECT_EQ(observation.mainTextCharacters, 4);
  EXPECT_EQ(observation.interactionCoverage, "Monitor installed.");
  EXPECT_TRUE(observation.capturePart);
}

TEST(ActivityObservation, ChecksTheInteractionBounds) {
  ActivityObservation observation = sample();
  EXPECT_TRUE(observation.interactionFieldsWithinLimits());
  observation.interactions =
      std::vector<ActivityInteraction>(12, interaction(ActivityInteraction::Kind::draft, observation.timestamp));
  (*observation.interactions)[3].target = std::string(120, 't');
  (*observation.interactions)[4].payload = std::string(512, 'p');
  EXPECT_TRUE(observation.interactionFieldsWithinLimits());
  (*observation.interactions)[5].after = std::string(81, 'a');
  EXPECT_FALSE(observation.interactionFieldsWithinLimits());
  (*observation.interactions)[5].after.reset();
  observation.interactions->push_back(observation.interactions->front());
  EXPECT_FALSE(observation.interactionFieldsWithinLimits());
  observation.interactions.reset();
  observation.windowID = std::string(101, 'w');
  EXPECT_FALSE(observation.interactionFieldsWithinLimits());
}

TEST(ActivityObservation, WritesCoverageLinesAndMeasuresItsText) {
  ActivityObservation observation = sample();
  EXPECT_EQ(observation.contentCoverageLine(420), "Main-content characters: 420; navigation characters: 0\n");
  observation.navigationTextCharacters = 35;
  observation.navigationHeavy = true;
  EXPECT_EQ(observation.contentCoverageLine(420), "Main-content characters: 420; navigation characters: 35\n");
  EXPECT_EQ(observation.bodyCoverageLine(380), "Body-like characters: 380; navigation-heavy: yes\n");

  EXPECT_EQ(observation.evidenceText(), "Milk");
  EXPECT_EQ(observation.capturedCharacters(), 4);
  EXPECT_EQ(observation.estimatedPayloadBytes(), 4);
  observation.textEvidence = ActivityTextEvidence{};
  EXPECT_EQ(observation.evidenceText(), "");
  ActivityTextBlock block;
  block.text = "Eggs";
  observation.textEvidence->blocks = {block, block};
  EXPECT_EQ(observation.evidenceText(), "Eggs\nEggs");
  EXPECT_EQ(observation.capturedCharacters(), 12);
  EXPECT_EQ(observation.estimatedPayloadBytes(), 4 + ActivityTextEvidence::encodedByteCount(*observation.textEvidence));
}

ActivityTextBlock block(std::string text, ActivityCaptureMethod source = ActivityCaptureMethod::accessibility) {
  return ActivityTextBlock::make(Uuid::random(), std::move(text), source, std::nullopt, ActivityContentRegion::main, 0,
                                 std::nullopt);
}

ActivityInteraction carrying(ActivityInteraction::Kind kind, Date timestamp, std::string payload) {
  auto result = interaction(kind, timestamp);
  result.payload = std::move(payload);
  return result;
}

struct PreferenceCase {
  const char* name;
  std::function<void(ActivityPreferences&)> change;
  std::vector<std::string> blocks;  ///< The texts of the kept blocks.
  bool keepsSources;
  /// The kinds of the kept interactions, each with "+" when it kept its payload.
  std::vector<std::string> interactions;
};

std::vector<std::string> describeInteractions(const std::vector<ActivityInteraction>& interactions) {
  std::vector<std::string> kinds;
  kinds.reserve(interactions.size());
  for (const auto& each : interactions) {
    std::string kind{caseName(each.kind)};
    if (each.payload) kind += "+";
    kinds.push_back(kind);
  }
  return kinds;
}

TEST(ActivityObservation, AppliesChangedPreferences) {
  using Kind = ActivityInteraction::Kind;
  const auto allowNotes = [](ActivityPreferences& preferences) { preferences.allowedAppIDs = {"com.apple.Notes"}; };
  const std::vector<PreferenceCase> cases = {
      {"only the app allowed", allowNotes, {"Alpha"}, true, {}},
      {"OCR on", [&](auto& p) { allowNotes(p), p.captureOCR = true; }, {"Alpha", "Beta", "Gamma"}, true, {}},
      {"text off, OCR on",
       [&](auto& p) { allowNotes(p), p.captureText = false, p.captureOCR = true; },
       {"Beta", "Gamma"},
       true,
       {}},
      // Interactions follow their own switches; only their payloads need the app allowed.
      {"app not allowed",
       [](auto& p) { p.captureOCR = p.captureInteractions = p.captureClipboard = p.captureEditableText = true; },
       {},
       false,
       {"clipboardCopy", "navigation"}},
      {"interactions on",
       [&](auto& p) { allowNotes(p), p.captureInteractions = true; },
       {"Alpha"},
       true,
       {"clipboardCopy", "navigation"}},
      {"clipboard and drafts on",
       [&](auto& p) { allowNotes(p), p.captureClipboard = p.captureEditableText = true; },
       {"Alpha"},
       true,
       {"clipboardCopy+", "draft+"}},
      {"input excluded",
       [&](auto& p) {
         allowNotes(p), p.captureClipboard = p.captureEditableText = true;
         p.inputExcludedAppIDs = {"com.apple.Notes"};
       },
       {"Alpha"},
       true,
       {"clipboardCopy"}},
  };
  for (const auto& [name, change, blocks, keepsSources, interactions] : cases) {
    ActivityObservation observation = sample();
    const Date now = observation.timestamp;
    observation.textEvidence =
        ActivityTextEvidence::make({block("Alpha"), block("Beta", ActivityCaptureMethod::localOCR),
                                    block("Gamma", ActivityCaptureMethod::windowMetadata)},
                                   0, 0, false);
    observation.sourceReferences = std::vector<ActivitySourceReference>(1);
    observation.interactions = std::vector{
        carrying(Kind::clipboardCopy, now - 59, "copied"),
        carrying(Kind::draft, now + 59, "typed"),
        interaction(Kind::navigation, now),
        interaction(Kind::navigation, now + 60),
        interaction(Kind::navigation, now - 60),
    };
    ActivityPreferences preferences;
    change(preferences);
    observation.applyPreferences(preferences, now);

    const ActivityTextEvidence& evidence = present(observation.textEvidence);
    std::vector<std::string> kept;
    kept.reserve(evidence.blocks.size());
    for (const auto& each : evidence.blocks) kept.push_back(each.text);
    EXPECT_EQ(kept, blocks) << name;
    EXPECT_EQ(observation.text, ActivityTextBlock::relevantText(2000, evidence.blocks)) << name;
    EXPECT_FALSE(evidence.incomplete) << name;
    EXPECT_EQ(observation.sourceReferences.has_value(), keepsSources) << name;
    EXPECT_EQ(describeInteractions(present(observation.interactions)), interactions) << name;
  }
}

TEST(ActivityObservation, AppliedPreferencesLeaveAbsentListsAndPlainTextAlone) {
  ActivityObservation observation = sample();
  observation.applyPreferences(ActivityPreferences{}, observation.timestamp);
  EXPECT_EQ(observation, sample());
  observation.bundleID = "";
  observation.textEvidence = ActivityTextEvidence::make({block("Alpha")}, 2, 10, false);
  ActivityPreferences preferences;
  preferences.allowedAppIDs = {""};
  observation.applyPreferences(preferences, observation.timestamp);
  const ActivityTextEvidence& evidence = present(observation.textEvidence);
  EXPECT_TRUE(evidence.blocks.empty());
  EXPECT_EQ(evidence.omittedBlocks, 2);
  EXPECT_TRUE(evidence.incomplete);
  EXPECT_EQ(observation.text, "");
}

ActivityObservation withBlocks(int count) {
  ActivityObservation observation = sample();
  std::vector<ActivityTextBlock> blocks;
  blocks.reserve(static_cast<std::size_t>(count));
  for (int index = 0; index < count; ++index) blocks.push_back(block("Block number " + std::to_string(index)));
  observation.textEvidence = ActivityTextEvidence::make(blocks, 0, 0, false);
  observation.text = ActivityTextBlock::relevantText(2000, blocks);
  return observation;
}

std::int64_t encodedSize(const ActivityObservation& observation) {
  return static_cast<std::int64_t>(ActivityWire::encode(observation).size());
}

TEST(ActivityObservation, ShrinksByDroppingBlocksFromTheEnd) {
  const ActivityObservation whole = withBlocks(3);
  ActivityObservation observation = whole;
  observation.shrinkToFit(encodedSize(whole));
  EXPECT_EQ(observation, whole);

  ActivityObservation twoBlocks = withBlocks(0);
  const auto& wholeBlocks = present(whole.textEvidence).blocks;
  twoBlocks.textEvidence = ActivityTextEvidence{{wholeBlocks[0], wholeBlocks[1]}, 1, 14, true};
  twoBlocks.captureLimited = true;
  twoBlocks.text = "Block number 0\nBlock number 1";
  observation.shrinkToFit(encodedSize(twoBlocks));
  EXPECT_EQ(observation, twoBlocks);

  observation = whole;
  observation.shrinkToFit(10);
  const ActivityTextEvidence& emptied = present(observation.textEvidence);
  EXPECT_TRUE(emptied.blocks.empty());
  EXPECT_EQ(emptied.omittedBlocks, 3);
  EXPECT_EQ(emptied.omittedCharacters, 42);
  EXPECT_EQ(observation.captureLimited, true);
  EXPECT_EQ(observation.text, "");

  // Without evidence there is nothing to drop.
  ActivityObservation plain = sample();
  plain.shrinkToFit(10);
  EXPECT_EQ(plain, sample());
}

}  // namespace
}  // namespace tessaryn
