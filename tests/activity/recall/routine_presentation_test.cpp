#include "tessaryn/activity/recall/routine_presentation.hpp"

#include <gtest/gtest.h>

#include "support/present.hpp"

#include "support/activity/observation_builder.hpp"

namespace tessaryn {
namespace {

using testing::present;

using namespace ActivityRoutinePresentation;
using Kind = ActivityInteraction::Kind;
using testing::ObservationBuilder;

ActivityInteraction interaction(Kind kind, std::string target, std::optional<std::string> before = std::nullopt,
                                std::optional<std::string> after = std::nullopt) {
  ActivityInteraction made;
  made.id = Uuid::random();
  made.kind = kind;
  made.target = std::move(target);
  made.before = std::move(before);
  made.after = std::move(after);
  return made;
}

TEST(ActivityRoutinePresentation, CategorisesRoutineInteractions) {
  struct Case {
    ActivityInteraction interaction;
    std::string context;
    std::optional<std::string> category;
  };
  const Case cases[] = {
      {interaction(Kind::navigation, "Focused control: Search field"), "", "focus changes"},
      {interaction(Kind::navigation, "release PLAN"), "Release plan", "window navigation"},
      {interaction(Kind::navigation, "Release plan"), "", std::nullopt},
      {interaction(Kind::activationAttempt, "Keep 12 Tags"), "", "tag selection attempts"},
      {interaction(Kind::activationAttempt, "keep tags"), "", std::nullopt},
      {interaction(Kind::activationAttempt, "Save Tags"), "", "tag save attempts"},
      {interaction(Kind::activationAttempt, "skip intro"), "", "skip intro"},
      {interaction(Kind::activationAttempt, "Play keyboard shortcut k"), "", "playback controls"},
      {interaction(Kind::activationAttempt, "Video scrubber"), "", "media scrubbing"},
      {interaction(Kind::keyboardAction, "Cancel · Dialog"), "", "cancel"},
      {interaction(Kind::keyboardAction, "Submit"), "", "submit attempts"},
      {interaction(Kind::keyboardAction, "Send"), "", std::nullopt},
      {interaction(Kind::stateChange, "Overview", "1", "0"), "", "section changes"},
      {interaction(Kind::stateChange, "Overview", "on", "0"), "", std::nullopt},
      {interaction(Kind::draft, "Focused control: Reply"), "", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(routineCategory(c.interaction, c.context), c.category) << c.interaction.target;

  EXPECT_TRUE(isEditingControlLabel("Rename"));
  EXPECT_FALSE(isEditingControlLabel("Delete"));
  EXPECT_FALSE(isEditingControlLabel(std::string(41, 'a')));
  EXPECT_FALSE(isEditingControlLabel("one two three four"));
}

TEST(ActivityRoutinePresentation, KeysWindowsAndCleansTitles) {
  EXPECT_EQ(windowKey(ObservationBuilder().window("812:4417:-1")), "812:4417");
  EXPECT_EQ(windowKey(ObservationBuilder().window("main")), "main");
  const ActivityObservation unnamed = ObservationBuilder().window(std::nullopt);
  EXPECT_EQ(windowKey(unnamed), unnamed.id.text());
  EXPECT_EQ(cleanedTitle("Video - High memory usage - 1.2 GB - Audio playing"), "Video");
}

TEST(ActivityRoutinePresentation, CondensesOneWindowIntoOneEntry) {
  const ActivityObservation first = ObservationBuilder("com.example.viewer", "Album - Audio playing")
                                        .window("812:4417:-1")
                                        .interaction(Kind::navigation, "Focused control: Grid")
                                        .interaction(Kind::navigation, "Focused control: Sidebar");
  ActivityObservation second = ObservationBuilder("com.example.viewer", "Album")
                                   .window("812:4417:3")
                                   .interaction(Kind::navigation, "Focused control: Grid")
                                   .interaction(Kind::activationAttempt, "Play");
  present(second.interactions).push_back(present(first.interactions).front());  // The same interaction seen again.
  const auto entries = routineEntries({first, second});
  ASSERT_EQ(entries.size(), 1u);
  const ActivityRecallEntry& entry = entries.front();
  EXPECT_EQ(entry.text, "Routine interactions (outcomes unverified): focus changes ×3; play ×1");
  EXPECT_EQ(entry.kind, "routineInteraction");
  EXPECT_EQ(entry.subject, "Album");
  EXPECT_EQ(entry.sourceWindowID, "812:4417");
  EXPECT_EQ(entry.observationIDs, (std::vector<Uuid>{first.id, second.id}));
  EXPECT_FALSE(entry.evidenceBasis);
}

TEST(ActivityRoutinePresentation, TagLibrariesRevealTheirEditingControls) {
  ActivityObservation library = ObservationBuilder("com.example.photos", "Library")
                                    .interaction(Kind::stateChange, "People Anna", std::nullopt, 20)
                                    .interaction(Kind::activationAttempt, "Add Tag", std::nullopt, 12)
                                    .interaction(Kind::activationAttempt, "Anna", std::nullopt, 8)
                                    .interaction(Kind::activationAttempt, "Rename", std::nullopt, 5)
                                    .interaction(Kind::activationAttempt, "Delete", std::nullopt, 4);
  present(library.interactions)[0].before = "0";
  present(library.interactions)[0].after = "1";
  const auto categories = routineCategories(std::vector<ActivityObservation>{library});
  const auto& list = present(library.interactions);
  EXPECT_EQ(categories.at(list[1].id), "tag editing controls");
  EXPECT_EQ(categories.at(list[2].id), "tag selection attempts");
  EXPECT_EQ(categories.at(list[3].id), "editing-session controls");
  EXPECT_FALSE(categories.contains(list[4].id));
  EXPECT_EQ(categories.at(list[0].id), "tag selection changes");
}

}  // namespace
}  // namespace tessaryn
