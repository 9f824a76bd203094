#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tessaryn/activity/records/observation.hpp"
#include "tessaryn/activity/sources/source_reference.hpp"
#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/foundation/core/uuid.hpp"

namespace tessaryn::testing {

/// Builds observations for the evidence, recall and summary tests: a modern capture (classified,
/// with a window ID) whose blocks and interactions are added one by one.
class ObservationBuilder {
 public:
  ObservationBuilder(std::string bundleID = "com.example.editor", std::string title = "Release plan",
                     Date time = Date::fromSecondsSince1970(1781600000)) {
    observation_ = ActivityObservation::make(Uuid::random(), time, std::move(bundleID), "Editor", title, "");
    observation_.captureMethod = ActivityCaptureMethod::accessibility;
    observation_.captureCause = ActivityCaptureCause::content;
    observation_.windowID = "41:7:-1";
    observation_.pipelineVersion = 4;
  }

  explicit ObservationBuilder(ActivityObservation observation) : observation_(std::move(observation)) {}

  ObservationBuilder& appName(std::string name) {
    observation_.appName = std::move(name);
    return *this;
  }

  ObservationBuilder& window(std::optional<std::string> windowID) {
    observation_.windowID = std::move(windowID);
    return *this;
  }

  ObservationBuilder& at(Date time) {
    observation_.timestamp = time;
    return *this;
  }

  /// A block of visible text; the observation's text is the joined text of its blocks.
  ObservationBuilder& block(std::string text, ActivityContentRegion region = ActivityContentRegion::main,
                            std::optional<ActivityDocumentContext> document = std::nullopt,
                            ActivityCaptureMethod source = ActivityCaptureMethod::accessibility) {
    if (!observation_.textEvidence) observation_.textEvidence = ActivityTextEvidence{};
    const double y = 0.05 * static_cast<double>(observation_.textEvidence->blocks.size() % 18);
    observation_.textEvidence->blocks.push_back(ActivityTextBlock::make(
        Uuid::random(), std::move(text), source, ActivityTextBounds{.x = 0.1, .y = y, .width = 0.8, .height = 0.04},
        region, 0, std::nullopt, std::move(document)));
    observation_.text = ActivityTextBlock::joinedText(observation_.textEvidence->blocks);
    return *this;
  }

  /// Plain text without evidence blocks, as older captures and window-text captures hold it.
  ObservationBuilder& text(std::string text) {
    observation_.text = std::move(text);
    return *this;
  }

  ObservationBuilder& interaction(ActivityInteraction::Kind kind, std::string target,
                                  std::optional<std::string> payload = std::nullopt, double secondsBefore = 1) {
    ActivityInteraction interaction;
    interaction.id = Uuid::random();
    interaction.timestamp = observation_.timestamp - secondsBefore;
    interaction.kind = kind;
    interaction.target = std::move(target);
    interaction.payload = std::move(payload);
    if (!observation_.interactions) observation_.interactions = std::vector<ActivityInteraction>{};
    observation_.interactions->push_back(std::move(interaction));
    return *this;
  }

  /// The observed-document references of the given addresses, as the capture makes them.
  ObservationBuilder& locators(const std::vector<std::string>& locators) {
    observation_.sourceReferences = ActivitySourceReference::observedDocuments(
        observation_.bundleID, observation_.windowTitle, locators, observation_.timestamp, observation_.id);
    return *this;
  }

  template <class Change>
  ObservationBuilder& with(Change change) {
    change(observation_);
    return *this;
  }

  ActivityObservation build() const { return observation_; }
  operator ActivityObservation() const { return observation_; }

 private:
  ActivityObservation observation_;
};

}  // namespace tessaryn::testing
